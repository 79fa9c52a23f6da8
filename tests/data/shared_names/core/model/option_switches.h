// Fixture of the shared-names check: the register of option switches, with
// one switch under two names.
#pragma once
namespace velm {
inline constexpr int kCheckpointSwitch = 30;
inline constexpr int kTreeTraceSwitch = 30;
inline constexpr int kStandingSwitch = 32;
} // namespace velm
