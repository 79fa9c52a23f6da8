#pragma once
// Entry header of statistics and reports: the routines other subsystems call.
#include "core/model/sim.h"

namespace velm {

// A value beyond any fixed-width field, which prints as asterisks.
inline constexpr double kWholeFieldMax = 1e15;

// Crash-rate parameters ("accirate.dat" or the defaults).
void readacci(Sim& s);
// Subnetwork trace links and their output "subnet.out".
void rdsubnet(Sim& s, int mlnum);
// Routing-tree listing of class vt on unit funit at second t: flag 1 the
// class's current trees (five blocks), 2 its first stored tree, 3 the distance
// trees. nvt > 0 (the number of classes listed together) writes the block
// line, and at t = 0 the file heading; ddd < 1 at t = 0 lists no trees.
void                 pminpath(Sim& s, int funit, int t, int vt, int nvt, int ddd, int flag);
inline constexpr int kDistanceTrees = 3; // pminpath flag: the distance trees
// Time-space records: flag 1 opens slot 30, flag 2 writes a second's records.
void vehpos7(Sim& s, int t, int flag);

// --- called by the time loop and the end of run ------------------------------
// Each vehicle's distance travelled into its slot of the ring, every 5 s
// (kTicksPerDistanceSample ticks) from the tick.
void dis_rep(Sim& s, int t10);
// Crash exposure of the second's vehicles, every second from the tick.
void updtacci(Sim& s);
// Time-to-collision statistics of every vehicle (mode 1 constant speeds, 2
// with the accelerations); the run takes mode 1 every second.
void comp_tcol(Sim& s, int mode);
// Processor time of the simulated minute, into its history slot at each
// whole minute.
void cputime(Sim& s, int t10);
// Vehicle counts of the simulated minute, into its history slot at each
// whole minute.
void arrival(Sim& s, int t10, int tdep, int totin, int tenr, int tarr);
// The system link times the routing reads, every 30 s with the departure
// list's compaction.
void systimer(Sim& s);
// Level-of-service summary into the summary output: at the end of each
// period of output rate 1 (pd_ot1; at second 0 too when it is positive),
// and for the whole run at its end.
void lossum(Sim& s, int pd_ot1);
// Link flow and time listing (slot 12), at the end of each period of output
// rate 2 (pd_ot2) while the slot is in use.
void pflow(Sim& s, int t, int pd_ot2);
// Turning-movement listing (slot 25), at the end of each period of output
// rate 2 while the slot is in use.
void pturn(Sim& s, int t, int pd_ot2);
// Link summary into the summary output at the end of the run (or at the
// second a stop ended it), when output rate 1 is set or the horizon is 0.
void linksum(Sim& s);
// Trip summary into the summary output at the end of the run, after the
// level-of-service summary, on the same condition. t: the second the run
// reached (s); a trip whose departure time lies beyond it is not counted.
void tripsum(Sim& s, int t);
// Incident summary into the summary output at the end of the run.
void incsum(Sim& s);
// Global summary into its own file (its master slot) at the end of the run,
// after the summaries of the summary output; nothing when the slot is "none".
void globsum(Sim& s);
// Link flows and travel times of the block at second t covering ddd s on unit
// funit: flag 0 the run's measured values (slot 11, at the end of the run),
// 1 the assignment's of a slice (as the assignment runs).
void linktime(Sim& s, int funit, int t, int ddd, int flag);
// Turning movements of the run into slot 11 at its end, after the link times.
void turnsum(Sim& s, int t, int mlnum);
// Subnetwork crossing record of trip car (origin o, scheduled departure s,
// destination d) leaving link l at second t, when l is marked.
void wrsubnet(Sim& s, int t, int car, int o, int departure, int d, int l);

} // namespace velm
