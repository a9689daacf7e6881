/*
 * Rewrites a recipe's text in one pass over its bytes, following just enough TOML to know whether
 * it stands in code, a comment or one of four kinds of string. The whole text is first checked as
 * UTF-8, and the helpers that take characters apart rely on that. The state decides what becomes
 * of a character: copied, escaped, replaced or refused. Grammar is not judged here; malformed text
 * is passed on for the TOML parser to report.
 */
#include "RecipeShape.h"

#include "recipe/RecipeValues.h"

#include <algorithm>
#include <cstdio>

namespace trevalon {

namespace {

int LineAt(std::string_view text, size_t pos)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

// The length of the run of quotes starting at i; 0 when there is none or the text ends.
size_t QuoteRun(std::string_view text, size_t i, char quote)
{
    size_t n = 0;
    while (i + n < text.size() && text[i + n] == quote) ++n;
    return n;
}

// The cast matters: where char is signed, bytes from 0x80 up are negative and the plain comparison
// would fail.
bool Wide(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// The UTF-8 character at text[i] (valid: checked before) as a TOML
// escape; i moves to its last byte.
std::string Escaped(std::string_view text, size_t& i)
{
    // A following byte carries six bits of the character in its lower part.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]) & 0x3Fu; };
    const auto lead = static_cast<unsigned char>(text[i]);
    char32_t cp = 0;
    if (lead >= 0xF0) {
        cp = ((lead & 0x07u) << 18) | (b(i + 1) << 12) | (b(i + 2) << 6) | b(i + 3);
        i += 3;
    } else if (lead >= 0xE0) {
        cp = ((lead & 0x0Fu) << 12) | (b(i + 1) << 6) | b(i + 2);
        i += 2;
    } else {
        cp = ((lead & 0x1Fu) << 6) | b(i + 1);
        i += 1;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, cp > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(cp));
    return buf;
}

// Skips the rest of a UTF-8 character at text[i]; i moves to its last byte.
void SkipCharacter(std::string_view text, size_t& i)
{
    while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
}

}  // namespace

std::optional<TRecipeProblem> AsciiRecipeText(std::string_view text, std::string& ascii)
{
    ascii.clear();
    // Must come before the loop: Escaped reads up to three bytes ahead without looking at the
    // length.
    const size_t valid = Utf8Prefix(text);
    if (valid < text.size())
        return TRecipeProblem{LineAt(text, valid), {},
                              "UTF-8 の文字として読めないバイトがあります（修正手順は UTF-8 で保存してください）．"};
    // Only an estimate. A three-byte character in a string grows to six bytes, so the text may
    // still outgrow it.
    ascii.reserve(text.size() + text.size() / 2);
    enum class In { Code, Comment, Basic, Literal, LongBasic, LongLiteral } in = In::Code;
    int depth = 0;  // open brackets and braces
    int dots = 0;   // full stops of the key or value being read
    // A byte order mark may open the text.
    for (size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            // A one-line string or a comment ends with its line, valid or not.
            if (in != In::LongBasic && in != In::LongLiteral) in = In::Code;
            // A line break is copied in each state, which keeps the parser's line numbers those of
            // the file. depth is left alone, because arrays may run over several lines.
            dots = 0;
            ascii += c;
            continue;
        }
        switch (in) {
        case In::Comment:
            if (Wide(c)) {
                SkipCharacter(text, i);
                ascii += '?';
            } else {
                ascii += c;
            }
            break;
        case In::Basic:
        case In::LongBasic:
            if (Wide(c)) {
                ascii += Escaped(text, i);
            } else if (c == '\\') {
                // An escape stays as written; one of a wide character is
                // none and stays none.
                ascii += c;
                // The character after a backslash is taken along with it, so \" does not end the
                // string. A line break is left to the top of the loop, which must see it to end a
                // one-line string.
                if (i + 1 < text.size() && text[i + 1] != '\n') {
                    ++i;
                    if (Wide(text[i])) {
                        SkipCharacter(text, i);
                        ascii += '?';
                    } else {
                        ascii += text[i];
                    }
                }
            } else if (c == '"' && in == In::Basic) {
                ascii += c;
                in = In::Code;
            } else if (c == '"') {
                // Up to two quotes before the closing three belong to the string.
                const size_t run = QuoteRun(text, i, '"');
                // The run is copied whole. Of four quotes the first is content and three close the
                // string; one or two are content and the string goes on.
                ascii.append(run, '"');
                // One less than the run, since the loop itself steps on by one.
                i += run - 1;
                if (run >= 3) in = In::Code;
            } else {
                ascii += c;
            }
            break;
        case In::Literal:
        case In::LongLiteral:
            // Written as a basic string of the same characters.
            if (Wide(c)) {
                ascii += Escaped(text, i);
            } else if (c == '\\' || c == '"') {
                // In a literal string these two stand for themselves, but not in a basic one:
                // 'C:\a' becomes "C:\\a".
                ascii += '\\';
                ascii += c;
            } else if (c == '\'' && in == In::Literal) {
                ascii += '"';
                in = In::Code;
            } else if (c == '\'') {
                const size_t run = QuoteRun(text, i, '\'');
                i += run - 1;
                if (run >= 3) {
                    // Quotes beyond the closing three are content and stay single: four of them
                    // become one ' and then three double quotes.
                    ascii.append(run - 3, '\'');
                    ascii += "\"\"\"";
                    in = In::Code;
                } else {
                    ascii.append(run, '\'');
                }
            } else {
                ascii += c;
            }
            break;
        case In::Code:
            if (Wide(c)) {
                return TRecipeProblem{LineAt(text, i), {},
                                      "文字列とコメントの外に ASCII でない文字があります（全角の空白や記号は使えません．"
                                      "名前は \"温度\" のように引用符で囲みます）．"};
            }
            if (c == '#') {
                in = In::Comment;
            } else if (c == '"') {
                in = QuoteRun(text, i, '"') >= 3 ? (ascii += "\"\"", i += 2, In::LongBasic) : In::Basic;
            } else if (c == '\'') {
                // Two quotes are an empty string, not the start of a long one: the state becomes
                // Literal and the second quote closes it at once.
                const bool longer = QuoteRun(text, i, '\'') >= 3;
                ascii += longer ? "\"\"\"" : "\"";
                in = longer ? (i += 2, In::LongLiteral) : In::Literal;
                // Leaves before the common copy below, because the opening quote has already been
                // written in its new form.
                break;
            } else if (c == '.') {
                // Full stops in numbers count too, those inside quotes do not. Sixteen pass, the
                // seventeenth is refused.
                if (++dots > kMaxRecipeDots) return TRecipeProblem{LineAt(text, i), {}, "キーの段が深すぎます．"};
            } else if (c == '[' || c == '{') {
                // The brackets of [[rule]] count as two and are closed again on the same line, so
                // many rules do not add up.
                if (++depth > kMaxRecipeDepth) return TRecipeProblem{LineAt(text, i), {}, "値の入れ子が深すぎます．"};
                dots = 0;
            } else if (c == ']' || c == '}') {
                // Held at 0, as surplus closing brackets would otherwise make room for deeper
                // nesting later on.
                depth = std::max(depth - 1, 0);
                dots = 0;
            } else if (c == '=' || c == ',') {
                dots = 0;
            }
            // For a long basic string two quotes are already written, and this adds the third.
            ascii += c;
            break;
        }
    }
    // The text may end inside a string or an open bracket; that is left for the parser to report.
    return std::nullopt;
}

}  // namespace trevalon
