// Fixture of the shared-names check: the homes of a text width and of the
// tick, a constant declared here and defined in one file, and two numbers
// that are equal by chance.
#pragma once
namespace velm {
inline constexpr int   kShortTitleChars = 40; // a title as echoed
inline constexpr float kSecondsPerTick = 0.1f;
inline constexpr int   kMaxLinkLanes = 7; // codes and counts up to 10 are left out
inline constexpr float kLaneLineSetBack = 0.5f;
extern const int       kDefinedOnce;
} // namespace velm
