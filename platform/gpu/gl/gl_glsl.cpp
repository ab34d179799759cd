// A small reader of vertex-shader input declarations. It knows comments,
// preprocessor lines, braces and parentheses, which is all the declarations
// of the shaders this system writes need.
#include "platform/gpu/gl/gl_glsl.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace {

// Source without comments and preprocessor lines.
std::string StripSource(const std::string& source) {
  // Line comments become a newline and block comments a space, so line starts stay where they were
  // and the tokens on either side of a comment never join.
  std::string out;
  bool lineStart = true;
  for (size_t i = 0; i < source.size(); ++i) {
    char c = source[i];
    // The inner loop stops on the newline itself; the loop's ++i then steps past it, and the
    // newline written here takes its place.
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
      while (i < source.size() && source[i] != '\n') ++i;
      out += '\n';
      lineStart = true;
      continue;
    }
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
      size_t end = source.find("*/", i + 2);
      i = end == std::string::npos ? source.size() : end + 1;
      out += ' ';
      continue;
    }
    // A '#' counts as a preprocessor line only when nothing but blanks precede it on its line.
    if (lineStart && c == '#') {
      while (i < source.size() && source[i] != '\n') ++i;
      out += '\n';
      continue;
    }
    if (c == '\n') {
      lineStart = true;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      lineStart = false;
    }
    out += c;
  }
  return out;
}

// Runs of letters, digits and underscores make one token and every other non-blank character is a
// token of its own, e.g. "layout(location=2) in vec4 p" gives layout ( location = 2 ) in vec4 p.
std::vector<std::string> Tokens(const std::string& statement) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < statement.size();) {
    unsigned char c = static_cast<unsigned char>(statement[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalnum(c) || c == '_') {
      size_t start = i;
      while (i < statement.size() &&
             (std::isalnum(static_cast<unsigned char>(statement[i])) || statement[i] == '_')) {
        ++i;
      }
      tokens.push_back(statement.substr(start, i - start));
    } else {
      tokens.push_back(std::string(1, statement[i]));
      ++i;
    }
  }
  return tokens;
}

// Locations one value of the type takes: a column each for matrices.
int32_t TypeLocations(const std::string& type) {
  // The digit after "mat" is the column count: "mat3" gives 3, "mat4x2" gives 4, and any other
  // type gives 1.
  size_t at = type.find("mat");
  if (at == std::string::npos || at + 3 >= type.size()) return 1;
  char columns = type[at + 3];
  return columns >= '2' && columns <= '4' ? columns - '0' : 1;
}

uint32_t StatementLocations(const std::vector<std::string>& tokens) {
  int32_t location = -1;
  bool input = false;
  int32_t depth = 0;
  size_t typeAt = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (token == "(") ++depth;
    if (token == ")") --depth;
    // The location is read only one parenthesis deep, so only from the layout qualifier.
    if (depth == 1 && token == "location" && i + 2 < tokens.size() && tokens[i + 1] == "=") {
      location = std::atoi(tokens[i + 2].c_str());
    }
    if (depth == 0 && token == "in") {
      input = true;
      typeAt = i + 1;
    }
  }
  // Precision qualifiers are skipped so that typeAt lands on the type.
  while (typeAt < tokens.size() &&
         (tokens[typeAt] == "highp" || tokens[typeAt] == "mediump" || tokens[typeAt] == "lowp")) {
    ++typeAt;
  }
  if (!input || location < 0 || typeAt + 1 >= tokens.size()) return 0;
  int32_t count = TypeLocations(tokens[typeAt]);
  // Each "[" multiplies by the number after it: "layout(location=4) in mat3 m[2]" gives 3 × 2 = 6
  // locations, bits 4 to 9.
  for (size_t i = typeAt + 1; i + 2 < tokens.size(); ++i) {
    if (tokens[i] == "[") count *= std::atoi(tokens[i + 1].c_str());
  }
  uint32_t mask = 0;
  // Locations at 32 and above do not fit in the mask and are dropped.
  for (int32_t n = location; n < location + count && n < 32; ++n) mask |= 1u << n;
  return mask;
}

}  // namespace

// Statements end at a ';' outside braces; a braced body is dropped whole once its closing brace
// brings the depth back to 0.
uint32_t GlGlsl_InputLocations(const std::string& source) {
  std::string text = StripSource(source);
  uint32_t mask = 0;
  int32_t braces = 0;
  std::string statement;
  for (char c : text) {
    if (c == '{') ++braces;
    if (braces == 0 && c == ';') {
      mask |= StatementLocations(Tokens(statement));
      statement.clear();
      continue;
    }
    if (c == '}' && --braces == 0) {
      statement.clear();
      continue;
    }
    if (braces == 0) statement += c;
  }
  return mask;
}
