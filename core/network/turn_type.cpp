// The turn type of a pair of links from their headings.
#include "core/io/writers.h"
#include "core/network/turn_geometry.h"

namespace velm {

void turntype(Sim& s, int linkin, int linkout, int& trntyp, int flag, int angle) {
    const float ain = s.graph1.ang(linkin);
    const float aout = s.graph1.ang(linkout);
    float       rel = 0.0f;
    crelang2(s, ain, aout, rel);
    const float a = static_cast<float>(angle);
    // With angle 45, a relative angle of 270 (a left of 90 degrees) is above 225 and gives 1,
    // while 200 lies within 135..225 and gives 2. Both bounds count as through.
    if (rel > 180.0f + a)
        trntyp = 1;
    else if (rel < 180.0f - a)
        trntyp = 3;
    else
        trntyp = 2;
    // Any other flag writes no trace, and the turn type is set either way.
    if (flag == 1) {
        wfree(s.units, kUnitRunLog, "  ");
        wfree(s.units, kUnitRunLog, " link in ot     ", linkin, linkout);
        wfree(s.units, kUnitRunLog, " ang in ot rel  ", ain, aout, rel);
        wfree(s.units, kUnitRunLog, " turn type      ", trntyp);
    }
}

} // namespace velm
