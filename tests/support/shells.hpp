#pragma once

// How the completion tests ask a real shell what it offers; shared by the tests of the scripts
// that the program prints and of the scripts as installed.

#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

enum class Shell { bash, zsh, fish };

// The words of a command line split at each blank, as bash hands them to a completion
// function: a line that ends in a blank ends in an empty word, the one being typed.
inline std::vector<std::string> CommandLineWords(const std::string& typed) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (std::size_t blank = typed.find(' '); blank != std::string::npos;
       blank = typed.find(' ', start)) {
    words.push_back(typed.substr(start, blank - start));
    start = blank + 1;
  }
  words.push_back(typed.substr(start));
  return words;
}

// The shell and the words of `typed`, each in brackets, without blanks so that the text can
// name a test: "bash[drusk-control][get-p]".
inline void PrintShellAndWords(Shell shell, const std::string& typed, std::ostream* out) {
  *out << (shell == Shell::bash ? "bash" : shell == Shell::zsh ? "zsh" : "fish");
  for (const std::string& word : CommandLineWords(typed)) *out << "[" << word << "]";
}

// A bash command line that loads `script` and prints each candidate that it offers at the end of
// `typed` on a line of its own.
inline std::string BashCompletion(const std::string& script, const std::string& typed) {
  const std::vector<std::string> words = CommandLineWords(typed);
  std::string command = "source '" + script + "'; COMP_WORDS=(";
  for (const auto& word : words) command += " '" + word + "'";
  return command + "); COMP_CWORD=" + std::to_string(words.size() - 1) +
         "; __drusk_control_complete; printf '%s\\n' \"${COMPREPLY[@]}\"";
}

// The words that run one zsh session on `script` (a file to source, or a directory where compinit
// finds the script by its name) and write each candidate that it offers at the end of the N-th
// of `typed` to the file N (counted from 1) in the directory `outputs`.
inline std::vector<std::string> ZshCompletion(const std::string& script, const std::string& outputs,
                                              const std::vector<std::string>& typed) {
  std::vector<std::string> words{
      "zsh", "-f", std::string(DRUSK_SOURCE_DIR) + "/tests/cli/shells/zsh_complete.zsh", script,
      outputs};
  words.insert(words.end(), typed.begin(), typed.end());
  return words;
}

}  // namespace testing_support
