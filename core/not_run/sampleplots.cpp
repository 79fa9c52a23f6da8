/*
 * Passes each plot call to the attached observer, when one exists.
 */
#include "core/not_run/sampleplots.h"

namespace velm {

void sampleplots(Sim& s, const PlotCall& call) {
    if (s.plots) s.plots->plot(call);
}

} // namespace velm
