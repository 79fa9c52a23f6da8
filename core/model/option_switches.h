#pragma once
// The register of option switches: the number k of each switch of
// "err_chk.dat" (s.errflg.errchk[k], k = 1..kErrSwitches) that a run reads,
// under one name. A switch is read by its name here and its number written
// nowhere else (the SharedNames check fails on a bare number, and on a
// switch number declared outside this file); what a switch's values mean
// stays with the routines that read it.
namespace velm {

inline constexpr int kCoefListingSwitch = 1;    // -1: the whole fuel coefficient table to the log
inline constexpr int kTrackTraceSwitch = 15;    // 2: the tracking choices to the run log
inline constexpr int kGapLookAheadSwitch = 20;  // s of speed difference a lane's gap looks ahead
inline constexpr int kOdTimeListingSwitch = 28; // 1: odtime of every slice tree to the run log
// 1: the checkpoint trace of every tick; 2: that of the tree builder.
inline constexpr int kCheckpointSwitch = 30;
inline constexpr int kWaitSpeedSwitch = 31;     // km/h under which a vehicle waits to leave
inline constexpr int kStandingTimeSwitch = 32;  // s of the full stop at a stop sign
inline constexpr int kExitToleranceSwitch = 33; // s before its exit time a head is examined
inline constexpr int kPathTraceSwitch = 44;     // the trip whose paths are traced; < 0 every trip
inline constexpr int kAssignTraceSwitch = 50;   // 1: the assignment's traces to the run log

} // namespace velm
