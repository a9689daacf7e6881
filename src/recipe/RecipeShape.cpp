#include "RecipeShape.h"

#include "recipe/RecipeValues.h"

#include <algorithm>

namespace trevalon {

namespace {

int LineAt(std::string_view text, size_t pos)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

bool StartsAt(std::string_view text, size_t i, std::string_view what) { return text.substr(i, what.size()) == what; }

}  // namespace

std::optional<TRecipeProblem> ShapeProblem(std::string_view text)
{
    const size_t valid = Utf8Prefix(text);
    if (valid < text.size())
        return TRecipeProblem{LineAt(text, valid), {},
                              "UTF-8 の文字として読めないバイトがあります（修正手順は UTF-8 で保存してください）．"};
    enum class In { Code, Comment, Basic, Literal, LongBasic, LongLiteral } in = In::Code;
    int depth = 0;  // open brackets and braces
    int dots = 0;   // full stops of the key or value being read
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            // A one-line string or a comment ends with its line, valid or not.
            if (in != In::LongBasic && in != In::LongLiteral) in = In::Code;
            dots = 0;
            continue;
        }
        switch (in) {
        case In::Comment: break;
        case In::Basic:
            if (c == '\\') ++i;
            else if (c == '"') in = In::Code;
            break;
        case In::Literal:
            if (c == '\'') in = In::Code;
            break;
        case In::LongBasic:
            if (c == '\\') ++i;
            else if (StartsAt(text, i, "\"\"\"")) in = In::Code, i += 2;
            break;
        case In::LongLiteral:
            if (StartsAt(text, i, "'''")) in = In::Code, i += 2;
            break;
        case In::Code:
            if (c == '#') {
                in = In::Comment;
            } else if (c == '"') {
                in = StartsAt(text, i, "\"\"\"") ? (i += 2, In::LongBasic) : In::Basic;
            } else if (c == '\'') {
                in = StartsAt(text, i, "'''") ? (i += 2, In::LongLiteral) : In::Literal;
            } else if (c == '.') {
                if (++dots > kMaxRecipeDots) return TRecipeProblem{LineAt(text, i), {}, "キーの段が深すぎます．"};
            } else if (c == '[' || c == '{') {
                if (++depth > kMaxRecipeDepth) return TRecipeProblem{LineAt(text, i), {}, "値の入れ子が深すぎます．"};
                dots = 0;
            } else if (c == ']' || c == '}') {
                depth = std::max(depth - 1, 0);
                dots = 0;
            } else if (c == '=' || c == ',') {
                dots = 0;
            }
            break;
        }
    }
    return std::nullopt;
}

}  // namespace trevalon
