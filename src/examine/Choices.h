#pragma once
// The settings the examining windows offer, in the order they show them:
// the identical-run test, the spike test and gap filling. A recipe may name
// only these, so that a rule always means what the window would do.

#include <span>
#include <string_view>

namespace trevalon {

// "同一性判定条件": the text shown, the single-precision fraction tested and
// its denominator.
struct TToleranceChoice {
    std::string_view text;
    float fraction;
    int denominator;
};
inline constexpr TToleranceChoice kToleranceChoices[] = {
    {"1/200", 0.005f, 200}, {"1/500", 0.002f, 500}, {"1/1000", 0.001f, 1000}, {"1/2000", 0.0005f, 2000}};
inline constexpr int kDefaultToleranceChoice = 1;

// "最大連続数": identical followers of a run that stay.
inline constexpr int kMaximumRunChoices[] = {0, 1, 2, 5, 10, 20};
inline constexpr int kDefaultMaximumRunChoice = 0;

// Spike sensitivity (robust standard deviations) and reference half-width
// (samples on each side).
inline constexpr int kSensitivityChoices[] = {4, 5, 6, 8, 10};
inline constexpr int kDefaultSensitivityChoice = 2;
inline constexpr int kHalfWidthChoices[] = {3, 5, 10, 25};
inline constexpr int kDefaultHalfWidthChoice = 1;

// "欠測": the longest gap filled (cells).
inline constexpr int kLongestGapChoices[] = {1, 2, 3, 5, 10, 25};
inline constexpr int kDefaultLongestGapChoice = 2;

// Where value stands among the choices; -1 when it is not one of them.
constexpr int ChoiceIndex(std::span<const int> choices, int value)
{
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == value) return static_cast<int>(i);
    return -1;
}
constexpr int ToleranceIndexOf(int denominator)
{
    for (size_t i = 0; i < std::size(kToleranceChoices); ++i)
        if (kToleranceChoices[i].denominator == denominator) return static_cast<int>(i);
    return -1;
}
constexpr int ToleranceIndex(std::string_view text)
{
    for (size_t i = 0; i < std::size(kToleranceChoices); ++i)
        if (kToleranceChoices[i].text == text) return static_cast<int>(i);
    return -1;
}

}  // namespace trevalon
