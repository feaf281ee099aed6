#pragma once

// Overlays lines for the tests that hold the parser to a reference: sample lines, lines drawn from
// pieces of every kind, and lines of nested joins.

#include <random>
#include <string>
#include <vector>

namespace overlays_lines {

// Lines that each show one case of parsing: every kind of token, tokens out of order, none at
// all, a token inside a word, a frequency inside a profile, repeats.
inline const std::vector<std::string> kSampleLines = {
    "1416GHz profile-ver2 uart3 spi1 i2c1-fast-mode i2c3-fast-mode",
    "i2c3-fast-mode uart3 1200GHz",
    "uart3 i2c2-fast-mode",
    "1200GHz i2c2-fast-mode",
    "1200GHz i2c1-fast-mode",
    "",
    "1008GHz uart3 1416GHz",
    "ai2c1-fast-modeb",
    "profile-ver1200GHz",
    "1.2GHz uart3",
};

// Pieces that generated lines are made of: every separator and near-separator, digits, the
// special tokens whole and in fragments, look-alikes, non-ASCII letters and bytes that are not
// UTF-8.
// clang-format off
inline const std::vector<std::string> kPieces = {
    " ", " ", "\t", "\n", "\f", "\r", "\v",
    "0", "1", "2", "3", "8", "12", "1416",
    "GHz", "GHz", "ghz", "G", "Hz", "GH", "z",
    "profile-ver", "profile-ver", "profile-", "profile", "-ver", "ver", "p",
    "i2c1-fast-mode", "i2c2-fast-mode", "i2c3-fast-mode", "i2c", "i2c1", "i2c2", "i2c3",
    "-fast-mode", "-fast", "-mode", "fast-mode", "i2c4-fast-mode", "I2C1-fast-mode", "c1-fast-mode",
    "uart3", "spi1", ".", "-",
    "Я", "порт", "\u00a0", "\u0085", "\u3000",
    "\x80", "\xFF", "\xC3", "\xA0", "\x85",
};
// clang-format on

// Tokens that a deletion inside them can make whole again.
inline const std::vector<std::string> kSplittable = {
    "1GHz",           "12GHz",          "GHz",
    "profile-ver1",   "profile-verX",   "profile-ver",
    "i2c1-fast-mode", "i2c2-fast-mode", "i2c3-fast-mode",
};

// The sample lines, then `count` lines of up to 24 pieces drawn with a fixed seed.
inline std::vector<std::string> PieceLines(int count) {
  std::vector<std::string> lines = kSampleLines;
  std::mt19937 random(20240611);  // fixed, so every run sees the same lines
  for (int i = 0; i < count; ++i) {
    const std::size_t pieces = random() % 24;
    std::string line;
    for (std::size_t p = 0; p < pieces; ++p) line += kPieces[random() % kPieces.size()];
    lines.push_back(std::move(line));
  }
  return lines;
}

// A token split at a random point around the level below, `depth` levels deep, sometimes with a
// piece or a second nested token beside the inner level; the innermost level is a piece.
inline std::string NestedLevels(std::mt19937& random, int depth) {
  if (depth == 0) return kPieces[random() % kPieces.size()];
  const std::string& token = kSplittable[random() % kSplittable.size()];
  const std::size_t cut = 1 + random() % (token.size() - 1);
  std::string inner = NestedLevels(random, depth - 1);
  if (random() % 4 == 0) inner += kPieces[random() % kPieces.size()];
  if (random() % 4 == 0) inner = kPieces[random() % kPieces.size()] + inner;
  if (random() % 5 == 0) inner += NestedLevels(random, depth - 1);
  return token.substr(0, cut) + inner + token.substr(cut);
}

// `count` lines of one to three nested groups up to 12 levels deep, drawn with a fixed seed.
inline std::vector<std::string> NestedLines(int count) {
  std::vector<std::string> lines;
  std::mt19937 random(20250117);
  for (int i = 0; i < count; ++i) {
    std::string line;
    for (std::size_t group = 0, groups = 1 + random() % 3; group < groups; ++group) {
      if (group > 0) line += kPieces[random() % kPieces.size()];
      line += NestedLevels(random, static_cast<int>(random() % 13));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// "1GH" `depth` times, "1GHz", "z" `depth` times: each deletion of a frequency makes the next.
inline std::string NestedFrequencies(std::size_t depth) {
  std::string line;
  for (std::size_t i = 0; i < depth; ++i) line += "1GH";
  line += "1GHz";
  return line + std::string(depth, 'z');
}

// Levels of I2C tokens and frequencies, each split around the one inside it, so that most
// deletions make a token of a kind whose turn in that round has passed: three levels in four take
// a round of their own.
inline std::string NestedAcrossRounds(std::size_t depth) {
  static const std::string kLevels[][2] = {
      {"i2c2-fast", "-mode"}, {"i2c1-fast", "-mode"}, {"1GH", "z"}, {"i2c3-fast", "-mode"}};
  std::string left;
  std::string right;
  for (std::size_t level = 0; level < depth; ++level) {
    const auto& halves = kLevels[level % 4];
    left = halves[0] + left;
    right += halves[1];
  }
  return left + "i2c3-fast-mode" + right;
}

}  // namespace overlays_lines
