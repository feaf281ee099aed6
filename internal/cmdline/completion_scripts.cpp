/*
 * Holds one completion script template per shell and fills in its marks. @PROGRAM@ becomes the
 * program's name, @FUNCTION@ a name that shell functions accept, @COMPLETE@ the hidden command,
 * and @DESCRIPTIONS@ becomes 1 or 0. Each script passes the program the words typed so far plus
 * the current word, then splits each line it gets back at the first tab into value and
 * description.
 */
#include "internal/cmdline/completion_scripts.hpp"

#include "internal/util/ascii.hpp"
#include "internal/util/replace_all.hpp"

namespace cmdline {

namespace {

// Bash has no place for descriptions, so its script shows values only.
constexpr std::string_view kBash = R"(# bash completion for @PROGRAM@
# Written by "@PROGRAM@ completion bash"; the program itself supplies the candidates.

__@FUNCTION@_complete()
{
    local cur=${COMP_WORDS[COMP_CWORD]} line
    COMPREPLY=()
    while IFS= read -r line; do
        [[ -n $line ]] && COMPREPLY+=("${line%%$'\t'*}")
    done < <("${COMP_WORDS[0]}" @COMPLETE@ "${COMP_WORDS[@]:1:COMP_CWORD-1}" "$cur" 2>/dev/null)
}

complete -o nosort -F __@FUNCTION@_complete @PROGRAM@ 2>/dev/null ||
    complete -F __@FUNCTION@_complete @PROGRAM@
)";

// The (Q) flags remove the quoting that zsh keeps on typed words. Colons in values are escaped
// because _describe splits value from description at a colon. When the file is autoloaded, the
// function runs as the completer itself; otherwise sourcing it registers the function with
// compdef.
constexpr std::string_view kZsh = R"(#compdef @PROGRAM@
# zsh completion for @PROGRAM@
# Written by "@PROGRAM@ completion zsh"; the program itself supplies the candidates.

_@PROGRAM@() {
    local -a candidates
    local line value description program=${(Q)words[1]}
    for line in "${(@f)$("$program" @COMPLETE@ "${(@Q)words[2,CURRENT-1]}" "${(Q)words[CURRENT]}" 2>/dev/null)}"; do
        [[ -z $line ]] && continue
        value=${line%%$'\t'*}
        description=
        [[ $line == *$'\t'* ]] && description=${line#*$'\t'}
        value=${value//:/\\:}
        if (( @DESCRIPTIONS@ )) && [[ -n $description ]]; then
            candidates+=("$value:$description")
        else
            candidates+=("$value")
        fi
    done
    (( ${#candidates} )) && _describe 'value' candidates
}

if [[ ${funcstack[1]} == _@PROGRAM@ ]]; then
    _@PROGRAM@ "$@"
else
    compdef _@PROGRAM@ @PROGRAM@
fi
)";

// commandline -opc gives the tokens before the cursor and -ct the one being typed; the first token
// is the program and is removed from words. -f stops file completion, -k keeps the program's
// order, and without descriptions the tab and all after it are stripped.
constexpr std::string_view kFish = R"(# fish completion for @PROGRAM@
# Written by "@PROGRAM@ completion fish"; the program itself supplies the candidates.

function __@FUNCTION@_complete
    set -l words (commandline -opc)
    set -l current (commandline -ct)
    set -l program $words[1]
    set -e words[1]
    if test @DESCRIPTIONS@ = 1
        $program @COMPLETE@ $words "$current" 2>/dev/null
    else
        $program @COMPLETE@ $words "$current" 2>/dev/null | string replace -r '\t.*' ''
    end
end

complete -c @PROGRAM@ -e
complete -c @PROGRAM@ -f -k -a '(__@FUNCTION@_complete)'
)";

// A word being typed is also the last command element, so it is dropped from $words and passed
// once as the current word. A missing or hidden description is replaced by the value, so each
// result always has a tooltip.
constexpr std::string_view kPowerShell = R"(# powershell completion for @PROGRAM@
# Written by "@PROGRAM@ completion powershell"; the program itself supplies the candidates.
# Needs PowerShell 7.3 or later, which passes empty arguments to programs as they are.

Register-ArgumentCompleter -Native -CommandName '@PROGRAM@' -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)
    $program = $CommandAst.CommandElements[0].ToString()
    $words = @($CommandAst.CommandElements | Select-Object -Skip 1 | ForEach-Object { $_.ToString() })
    if ($WordToComplete -ne '' -and $words.Count -gt 0) {
        $words = @($words | Select-Object -First ($words.Count - 1))
    }
    $lines = & $program @COMPLETE@ @words "$WordToComplete" 2>$null
    foreach ($line in $lines) {
        if ($line -eq '') { continue }
        $value, $description = $line -split "`t", 2
        if (@DESCRIPTIONS@ -eq 0 -or -not $description) { $description = $value }
        [System.Management.Automation.CompletionResult]::new($value, $value, 'ParameterValue', $description)
    }
}
)";

// Shell function names allow fewer characters than program names.
std::string functionName(std::string_view program) {
  // Every character that is not an ASCII letter or digit becomes an underscore; "my-tool.v2" gives
  // "my_tool_v2".
  std::string name(program);
  for (char& c : name) {
    if (!util::IsAsciiAlnum(c)) c = '_';
  }
  return name;
}

// A mark that a template lacks is simply not found, so the choice of descriptions has no effect on
// the bash script.
std::string fill(std::string_view script, std::string_view program, Descriptions descriptions) {
  std::string text = util::ReplaceAll(script, "@PROGRAM@", program);
  text = util::ReplaceAll(text, "@FUNCTION@", functionName(program));
  text = util::ReplaceAll(text, "@COMPLETE@", kCompleteCommand);
  return util::ReplaceAll(text, "@DESCRIPTIONS@", descriptions == Descriptions::shown ? "1" : "0");
}

}  // namespace

std::string BashScript(std::string_view program) {
  // Hidden is passed because the bash template has no @DESCRIPTIONS@ mark to fill.
  return fill(kBash, program, Descriptions::hidden);
}

std::string ZshScript(std::string_view program, Descriptions descriptions) {
  return fill(kZsh, program, descriptions);
}

std::string FishScript(std::string_view program, Descriptions descriptions) {
  return fill(kFish, program, descriptions);
}

std::string PowerShellScript(std::string_view program, Descriptions descriptions) {
  return fill(kPowerShell, program, descriptions);
}

}  // namespace cmdline
