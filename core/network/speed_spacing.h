#pragma once
// The speed-spacing relation of a link: traffic at speed u (km/h) keeps the
// spacing h(u) = c1 + c2 / (vf - u) + c3 u (km per vehicle in a lane), with
// the three constants fitted so that h(0) = 1/kj (the jam spacing),
// h(vc) = vc/qc (the spacing at capacity) and the flow u/h(u) peaks at vc.
//
// One fit, written once, in the precision of the arithmetic that uses it: the
// link set-up fits in double from the link's float values and stores float
// (SpacingFit<double>); the per-driver relation of car following and the
// highway harmonisation fit in float (SpacingFit<float>).

namespace velm {

template <class T> struct SpacingFit {
    T c1, c2, c3; // km, km x km/h, h
};

// The relation of free speed vf and speed at capacity vc (km/h, vc <= vf),
// saturation flow qc (veh/h/lane) and jam density kj (veh/km/lane). With
// m = (2 vc - vf)/(vf - vc)^2 the three conditions give c2 = 1/(kj (1/vf + m)),
// c1 = m c2 and c3 = ((vc/qc - c1) - c2/(vf - vc))/vc; since 1/vf + m is
// vc^2/(vf (vf - vc)^2), that is, over d = vc^2 kj, the form below, which has
// no division by vf - vc: it stays finite at vc = vf, and the speed it gives
// back at capacity in float is vc (the other form's rounding leaves the
// discriminant of that inversion above 0).
template <class T> SpacingFit<T> fit_speed_spacing(T vf, T vc, T qc, T kj) {
    const T d = vc * vc * kj;
    return {(T(2) * vc - vf) * vf / d, vf * (vc - vf) * (vc - vf) / d, T(1) / qc - vf / d};
}

} // namespace velm
