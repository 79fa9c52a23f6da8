#pragma once
// Turn geometry of the network: relative angles of link headings and the
// turn a movement from one link into another makes.
#include "core/model/sim.h"

namespace velm {

// Relative angles of two link headings (degrees, headings in [0, 360)).
// crelang1: ang3 = ang2 - ang1 brought into (0, 360]; 180 = opposite directions.
void crelang1(Sim& s, float ang1, float ang2, float& ang3);
// crelang2: as crelang1 on ang2 - ang1 + 180; 180 = straight on, 270 a left
// turn of 90 degrees, 90 a right turn, 360 a U-turn.
void crelang2(Sim& s, float ang1, float ang2, float& ang3);
// Turn type from link linkin into link linkout: 1 left when the relative angle
// (crelang2 of their headings) is above 180 + angle, 3 right when below
// 180 - angle, else 2 through. flag 1 writes a trace to the run log.
void turntype(Sim& s, int linkin, int linkout, int& trntyp, int flag, int angle);
// Relative angle (crelang2) and turn direction (1 left above 225, 2 through
// 135..225, 3 right below 135) from link nl into link ldest, with the headings
// ang of a link table of size mlin. No next link (ldest < 1) is straight on.
void turn_ang(Sim& s, int mlin, const Array1<float>& ang, int nl, int ldest, float& relang,
              int& idir);

} // namespace velm
