// A recipe's text from anywhere: read without a crash, a hang or memory
// beyond bounds; what reads as rules is written and read back to the same
// rules, and its channels are found in a record's names or refused.
#include "recipe/RecipeFile.h"
#include "recipe/Resolve.h"

#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace trevalon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TRecipeRead read = ParseRecipe(text);
    FUZZ_CHECK(read.Ok() == !read.recipe.rules.empty(), "rules when and only when there are no problems");
    for (const TRecipeProblem& p : read.problems) FUZZ_CHECK(!p.message.empty(), "every problem is worded");
    if (!read.Ok()) return 0;
    const std::string written = RecipeText(read.recipe);
    const TRecipeRead again = ParseRecipe(written);
    FUZZ_CHECK(again.Ok(), "a written recipe reads back");
    FUZZ_CHECK(again.recipe == read.recipe, "a written recipe reads back to the same rules");
    for (const TRule& rule : read.recipe.rules) FUZZ_CHECK(!DescribeRule(rule).empty(), "every rule is described");
    const std::vector<std::string> names = {"温度", "圧力", "", "圧力", "a"};
    const TResolvedChannels resolved = ResolveChannels(read.recipe, names);
    FUZZ_CHECK(resolved.Ok() == resolved.refusal.empty(), "a refusal is worded");
    if (resolved.Ok()) {
        FUZZ_CHECK(resolved.channels.size() == read.recipe.rules.size(), "channels for every rule");
        for (const std::vector<int>& channels : resolved.channels)
            for (const int c : channels) FUZZ_CHECK(c >= 1 && c <= static_cast<int>(names.size()), "channels of the record");
    }
    return 0;
}
