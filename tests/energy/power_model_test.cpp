// The power-based model: rounding of the caller's values, wheel power and the
// vehicle-specific powers, the fuel rules of the conventional and hybrid
// drives, battery power and charge, the plug-in hybrid's switch-over and its
// traces, the regression sums, and the pricing evaluation that changes nothing.
#include "core/demand/demand.h"
#include "core/energy/fuel_models.h"
#include "core/io/units.h"

#include "support/memory_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

constexpr double kG = 9.8066;
// kCar indexes the per-car charge, threshold and capacity arrays, kVid the per-vehicle ones
// (current link, speeds, regression sums), and kLink the link whose grade the model reads; run()
// always passes these three together.
constexpr int    kCar = 7, kVid = 3, kLink = 2;

// Lines of a text.
int lines(const std::string& text) {
    int n = 0;
    // Counts newline characters only, so a last line without a trailing '\n' is not counted; the
    // trace and log checks below count one line per written record.
    for (char c : text) n += c == '\n';
    return n;
}

class PowerModel : public ::testing::Test {
  protected:
    // Every type gets the same three fuel coefficients and a starting charge of 0.9, so any test
    // can switch any type's engine. With these hybrid limits of 10 and 32, the hybrid test sees a
    // car at 30 km/h under 10 kW idle and one at 33 km/h not.
    void SetUp() override {
        init_veh_param(*s);
        s->oddat.curlnk(kVid) = kLink;
        for (int t = 1; t <= kVehicleTypes; ++t) {
            s->kzcpxm_energy.kzcpfm_alpha(t, 1) = 0.0004f;
            s->kzcpxm_energy.kzcpfm_alpha(t, 2) = 0.00008f;
            s->kzcpxm_energy.kzcpfm_alpha(t, 3) = 0.000001f;
            s->kzcpxm_energy.initial_soc(t) = 0.9f;
        }
        s->kzcpxm_energy.hybrid_pa = 10.0f;
        s->kzcpxm_energy.hybrid_va = 32.0f;
        // With traces on, the plug-in hybrid writes its mode and rate trace files.
        // PlugInHybridTracesOnlyWhenAsked turns this off to show the rates do not depend on it.
        s->write_traces = true;
        fresh_trip();
    }
    void fresh_trip() {
        auto& ke = s->kzcpxm_energy;
        // A value of -1 marks a car not yet seen. The next evaluation fills its charge from the
        // type's initial_soc and its capacity from battery_capacity, as OtherEngineTypesUseNothing
        // checks.
        ke.veh_soc(kCar) = ke.soc_threshold(kCar) = ke.veh_battery_capacity(kCar) = -1.0f;
    }
    void engine(int type, int e) { s->vehper.engine_type(type) = e; }

    struct Out {
        float v, a, fuel, energy, vsp, vsp_np;
    };
    Out run(int type, float v, float a, int t = 0) {
        // Fuel and energy start at -1 so a rate the call never wrote would show. Speed and
        // acceleration go in by reference and come back rounded.
        Out o{v, a, -1.0f, -1.0f, 0.0f, 0.0f};
        kzcpxm_fuel_rate(*s, kCar, kVid, type, kLink, o.v, o.a, t, o.fuel, o.energy, o.vsp,
                         o.vsp_np);
        return o;
    }
    // Wheel power (kW) of type 1's body, worked out in double.
    double wheel_kw(double v, double a, double grade) const {
        const auto&  vp = s->vehper;
        // This is an independent double-precision wheel-power check. The force is inertia, plus
        // rolling resistance scaled by rolcoef(1,1)/1000 on the normal load, plus drag growing
        // with v², plus the grade pull. Multiplying by v/3.6/1000 turns km/h into m/s and W into
        // kW.
        const double th = std::atan(grade), m = vp.vehmass(1);
        const double f = m * a +
                         (vp.rolcoef(1, 3) + vp.rolcoef(1, 2) * v) * (vp.rolcoef(1, 1) / 1000.0) *
                             m * kG * std::cos(th) +
                         0.047285 * vp.dragcoef(1) * vp.frntarea(1) * v * v + m * kG * std::sin(th);
        return f * v / 3.6 / 1000.0;
    }
    std::string run_log() const { return s->units.file_text("runerr.out"); }

    // Each test starts from a Sim with the run log and summary already open;
    // PlugInHybridTracesOnlyWhenAsked replaces it and runs SetUp again.
    std::unique_ptr<Sim> s = support::logged_sim(support::Opened::run_log_and_summary);
};

TEST_F(PowerModel, RoundsTheCallersSpeedAndAccelerationToATenth) {
    // Values go to the nearest tenth: 47.26 becomes 47.3 and -0.26 becomes -0.3, while 20.04
    // becomes 20.0 and -0.04 becomes 0.0.
    const Out o = run(1, 47.26f, -0.26f);
    EXPECT_EQ(o.v, 47.3f);
    EXPECT_EQ(o.a, -0.3f);
    const Out small = run(1, 20.04f, -0.04f);
    EXPECT_EQ(small.v, 20.0f);
    EXPECT_EQ(small.a, 0.0f);
}

TEST_F(PowerModel, Type1BodyOnTheLevelAt60) {
    const float p = compute_vehcile_power_at_the_wheels_in_kw(
        60.0f, 0.0f, 0.0f, s->vehper.vehmass(1), 9.8066f, s->vehper.rolcoef(1, 1),
        s->vehper.rolcoef(1, 2), s->vehper.rolcoef(1, 3), s->vehper.dragcoef(1), 1.0f,
        s->vehper.frntarea(1));
    // On the level at 60 km/h, type 1's body needs about 6.189 kW, matching the double-precision
    // check.
    EXPECT_NEAR(p, 6.189, 1e-3);
    EXPECT_NEAR(p, wheel_kw(60.0, 0.0, 0.0), 1e-4);
    const Out o = run(1, 60.0f, 0.0f);
    EXPECT_NEAR(o.vsp_np, 2.3393, 1e-4);
    EXPECT_NEAR(o.vsp, 8.5762, 1e-4);
}

TEST_F(PowerModel, WheelPowerOnAGradeAndAccelerating) {
    const struct {
        double v, a, grade;
    } cases[] = {{50.0, 1.0, 0.0}, {80.0, 0.0, 0.04}, {30.0, -1.5, -0.06}, {0.0, 2.0, 0.05}};
    for (const auto& c : cases) {
        const auto& vp = s->vehper;
        const float p = compute_vehcile_power_at_the_wheels_in_kw(
            static_cast<float>(c.v), static_cast<float>(c.a), static_cast<float>(c.grade),
            vp.vehmass(1), 9.8066f, vp.rolcoef(1, 1), vp.rolcoef(1, 2), vp.rolcoef(1, 3),
            vp.dragcoef(1), 1.0f, vp.frntarea(1));
        // The tolerance is relative but never below 1e-3 kW, so near-zero powers are still
        // checked.
        EXPECT_NEAR(p, wheel_kw(c.v, c.a, c.grade), 1e-3 * (1.0 + std::fabs(p)))
            << c.v << " " << c.a << " " << c.grade;
    }
}

TEST_F(PowerModel, ConventionalFuel) {
    const auto& k = s->kzcpxm_energy.kzcpfm_alpha;
    // Gasoline and diesel follow one rule. Negative wheel power burns only the idle coefficient
    // k(1,1) and uses no battery energy; positive power burns k1 + k2·p + k3·p². At standstill p
    // is 0, which leaves k1.
    for (int e : {kEngineGasoline, kEngineDiesel}) {
        engine(1, e);
        const Out brake = run(1, 50.0f, -3.0f);
        EXPECT_EQ(brake.fuel, k(1, 1)) << "engine " << e;
        EXPECT_EQ(brake.energy, 0.0f);
        const Out    go = run(1, 50.0f, 1.0f);
        const double p = wheel_kw(50.0, 1.0, 0.0);
        EXPECT_NEAR(go.fuel, k(1, 1) + k(1, 2) * p + k(1, 3) * p * p, 1e-7);
        EXPECT_EQ(run(1, 0.0f, 0.0f).fuel, k(1, 1));
    }
}

TEST_F(PowerModel, BatteryElectricPowerAndCharge) {
    engine(1, kBatteryElectric);
    auto&        soc = s->kzcpxm_energy.veh_soc;
    const auto&  vp = s->vehper;
    // This is the chain from battery to wheels; drawing power divides by it, and recovering power
    // multiplies by it.
    const double eff = vp.transeff(1) * vp.em_eff(1) * vp.battery_eff(1);

    const Out cruise = run(1, 60.0f, 0.0f);
    // The energy is wheel power over the chain plus 0.7 kW of auxiliary load. 6.189 kW / eff + 0.7
    // = 8.4365 kW implies a chain efficiency of about 0.8.
    EXPECT_NEAR(cruise.energy * 1000.0, 8436.5, 0.5);
    EXPECT_NEAR(cruise.energy * 1000.0, wheel_kw(60.0, 0.0, 0.0) * 1000.0 / eff + 700.0, 0.5);
    EXPECT_EQ(cruise.fuel, 0.0f);
    // The charge falls by one second of that power as a share of the battery's kWh capacity, hence
    // the division by capacity·3600.
    EXPECT_NEAR(0.9f - soc(kCar), 2.712e-5, 1e-7); // a float charge near 0.9 holds 6e-8
    EXPECT_NEAR(0.9f - soc(kCar), cruise.energy / (vp.battery_capacity(1) * 3600.0), 1e-7);

    const double before = soc(kCar);
    // Braking recovers wheel power times the chain, weighted by exp(-reg_parm/|a|) with |a| = 2,
    // and the 0.7 kW load is still drawn. The energy is negative, so the charge rises.
    const Out    brake = run(1, 60.0f, -2.0f);
    EXPECT_NEAR(wheel_kw(60.0, -2.0, 0.0), -57.14, 0.01);
    EXPECT_NEAR(brake.energy, -27.03, 0.01);
    EXPECT_NEAR(brake.energy,
                wheel_kw(60.0, -2.0, 0.0) * eff * std::exp(-vp.reg_parm(1) / 2.0) + 0.7, 1e-3);
    EXPECT_GT(soc(kCar), before);

    // Recovery caps the charge: starting from 0.99999, one braking second ends at exactly 1.
    soc(kCar) = 0.99999f;
    run(1, 60.0f, -2.0f);
    EXPECT_EQ(soc(kCar), 1.0f);

    // Braking too gently to register recovers nothing: the wheels' negative
    // power is lost and only the auxiliary load is drawn.
    s->lnkgrade.lnkgrade(kLink) = -0.05f;
    const Out coast = run(1, 60.0f, -0.04f);
    EXPECT_NEAR(coast.energy, vp.aux_power(1), 1e-6);
}

TEST_F(PowerModel, BatteryPowerHeldWithinTheMachineRating) {
    engine(1, kBatteryElectric);
    // Hard acceleration at 100 km/h clamps to +em_energy. With reg_parm 0 the recovery weight is
    // exp(0) = 1, so heavy braking clamps to -em_energy.
    const float rating = s->vehper.em_energy(1);
    EXPECT_EQ(run(1, 100.0f, 3.0f).energy, rating);
    s->vehper.reg_parm(1) = 0.0f;
    EXPECT_EQ(run(1, 100.0f, -6.0f).energy, -rating);
}

TEST_F(PowerModel, HybridIdlesWhileCrawlingOnLowPower) {
    engine(1, kEngineHybrid);
    // Judging by the expected formula, the hybrid fuel rate is (b1 + b2·p + b3·p² + b4·v)/1000.
    // Crawling at low power and braking both burn only b1/1000, and positive power draws no
    // battery energy.
    auto& b = s->kzcpxm_energy.hybrid_alpha;
    b(1, 1) = 0.12f;
    b(1, 2) = 0.09f;
    b(1, 3) = 0.0015f;
    b(1, 4) = 0.002f;
    const double p30 = wheel_kw(30.0, 0.3, 0.0), p33 = wheel_kw(33.0, 0.3, 0.0);
    ASSERT_LT(p30, 10.0);
    ASSERT_LT(p33, 10.0);
    EXPECT_NEAR(run(1, 30.0f, 0.3f).fuel, 0.12 / 1000.0, 1e-9);
    EXPECT_NEAR(run(1, 33.0f, 0.3f).fuel,
                (0.12 + 0.09 * p33 + 0.002 * 33.0 + 0.0015 * p33 * p33) / 1000.0, 1e-8);
    EXPECT_NEAR(run(1, 50.0f, -2.0f).fuel, 0.12 / 1000.0, 1e-9);
    EXPECT_EQ(run(1, 50.0f, 1.0f).energy, 0.0f);
}

TEST_F(PowerModel, PlugInHybridRunsElectricDownToItsThreshold) {
    engine(4, kEnginePlugInHybrid);
    // Starting at soc_min, the car still runs electric at second 17, and that drops its charge
    // below the car's threshold. At second 18 it burns fuel and leaves the charge untouched.
    s->kzcpxm_energy.initial_soc(4) = s->vehper.soc_min(4);
    s->kzcpxm_energy.hybrid_alpha(4, 1) = 0.12f;
    const Out at = run(4, 50.0f, 0.5f, 17);
    EXPECT_GT(at.energy, 0.0f);
    EXPECT_EQ(at.fuel, 0.0f);
    const float below = s->kzcpxm_energy.veh_soc(kCar);
    EXPECT_LT(below, s->kzcpxm_energy.soc_threshold(kCar));
    const Out gas = run(4, 50.0f, 0.5f, 18);
    EXPECT_GT(gas.fuel, 0.0f);
    EXPECT_EQ(gas.energy, 0.0f);
    EXPECT_EQ(s->kzcpxm_energy.veh_soc(kCar), below);

    const std::string mode = s->units.file_text("phev_mode_trace.txt");
    const std::string rate = s->units.file_text("phev_rate_trace.txt");
    // Each evaluation adds one line to each trace, so two calls give two lines, with ELECTRIC
    // written before GAS.
    EXPECT_EQ(lines(mode), 2);
    EXPECT_EQ(lines(rate), 2);
    EXPECT_NE(mode.find("Time="), std::string::npos);
    EXPECT_LT(mode.find("Mode=ELECTRIC"), mode.find("Mode=GAS"));
    EXPECT_NE(mode.find("Car_ID="), std::string::npos);
    EXPECT_NE(rate.find("Fuel_Rate ="), std::string::npos);
}

// Without the trace switch the hybrid runs the same modes and rates and no
// trace file is created.
TEST_F(PowerModel, PlugInHybridTracesOnlyWhenAsked) {
    engine(4, kEnginePlugInHybrid);
    s->kzcpxm_energy.initial_soc(4) = s->vehper.soc_min(4);
    s->kzcpxm_energy.hybrid_alpha(4, 1) = 0.12f;
    const Out traced_electric = run(4, 50.0f, 0.5f, 17);
    const Out traced_gas = run(4, 50.0f, 0.5f, 18);
    ASSERT_TRUE(s->units.exists("phev_mode_trace.txt"));

    // A fresh Sim with the same SetUp and only the trace switch turned off must give bit-identical
    // rates.
    s = support::logged_sim(support::Opened::run_log_and_summary);
    SetUp();
    s->write_traces = false;
    engine(4, kEnginePlugInHybrid);
    s->kzcpxm_energy.initial_soc(4) = s->vehper.soc_min(4);
    s->kzcpxm_energy.hybrid_alpha(4, 1) = 0.12f;
    const Out electric = run(4, 50.0f, 0.5f, 17);
    const Out gas = run(4, 50.0f, 0.5f, 18);
    EXPECT_EQ(electric.energy, traced_electric.energy);
    EXPECT_EQ(electric.fuel, traced_electric.fuel);
    EXPECT_EQ(gas.fuel, traced_gas.fuel);
    EXPECT_GT(gas.fuel, 0.0f);
    EXPECT_FALSE(s->units.exists("phev_mode_trace.txt"));
    EXPECT_FALSE(s->units.exists("phev_rate_trace.txt"));
}

TEST_F(PowerModel, OtherEngineTypesUseNothing) {
    // Codes 5, 7 and 0 are not handled engine kinds. They still get vehicle-specific power and the
    // first-call fill of charge and capacity, but no fuel, no energy and no change in charge.
    for (int e : {5, 7, 0}) {
        SCOPED_TRACE(e);
        fresh_trip();
        engine(2, e);
        const Out o = run(2, 50.0f, 1.0f);
        EXPECT_EQ(o.fuel, 0.0f);
        EXPECT_EQ(o.energy, 0.0f);
        EXPECT_NE(o.vsp, 0.0f);
        EXPECT_EQ(s->kzcpxm_energy.veh_soc(kCar), 0.9f);
        EXPECT_EQ(s->kzcpxm_energy.veh_battery_capacity(kCar), s->vehper.battery_capacity(2));
        run(2, 50.0f, 1.0f);
        EXPECT_EQ(s->kzcpxm_energy.veh_soc(kCar), 0.9f);
    }
    // One run-log line for the type, however often it is evaluated.
    const std::string log = run_log();
    EXPECT_EQ(lines(log), 1) << log;
    EXPECT_NE(log.find("710320"), std::string::npos);
}

TEST_F(PowerModel, RegressionSums) {
    struct Case {
        const char* what;
        float       v, a, tem_val, tem_par3, reg;
        bool        positive, decel;
    };
    const Case cases[] = {
        {"cruising", 40.0f, 0.0f, 5.0f, 2.0f, 1.0f, true, false},
        {"braking", 40.0f, -0.3f, -1.0f, -3.0f, 1.0f, false, true},
        {"braking with positive power", 40.0f, -0.3f, 1.0f, -0.5f, 1.0f, true, true},
        // A small regeneration parameter would weigh this second well above 0.
        {"barely braking", 40.0f, -0.01f, -1.0f, -3.0f, 0.001f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s->vehper.reg_parm(1) = c.reg;
        auto& sums = s->kzcpxm_energy.veh_vsp_param;
        // All eight columns are preset to 1, so each case checks only its own increment.
        for (int k = 1; k <= 8; ++k) sums(kVid, k) = 1.0f;
        update_kzcpfm_vsp(*s, kVid, 1, c.v, c.a, c.tem_val, c.tem_par3);
        // Columns 1–5 add v³, v⁶, f, f² and f·v³ only when tem_val is positive. Columns 6–7 add
        // f·r and v³·r only when braking, with r = exp(-reg_parm/|a|); column 8 is never touched
        // in these cases. At a = -0.01 the code does not count braking, although r would be
        // exp(-0.1) ≈ 0.905.
        const double v3 = std::pow(c.v, 3), f = c.tem_par3;
        const double r = c.decel ? std::exp(-s->vehper.reg_parm(1) / std::fabs(c.a)) : 0.0;
        const double add[8] = {c.positive ? v3 : 0.0,
                               c.positive ? v3 * v3 : 0.0,
                               c.positive ? f : 0.0,
                               c.positive ? f * f : 0.0,
                               c.positive ? f * v3 : 0.0,
                               f * r,
                               v3 * r,
                               0.0};
        for (int k = 1; k <= 7; ++k)
            EXPECT_NEAR(sums(kVid, k), 1.0 + add[k - 1], 1e-6 * (1.0 + std::fabs(add[k - 1])))
                << "column " << k;
        EXPECT_EQ(sums(kVid, 8), 1.0f);
    }
    // From 0, a call with zero speed and acceleration and negative tem_val leaves column 8 at 1.
    s->kzcpxm_energy.veh_vsp_param(kVid, 8) = 0.0f;
    update_kzcpfm_vsp(*s, kVid, 1, 0.0f, 0.0f, -1.0f, 0.0f);
    EXPECT_EQ(s->kzcpxm_energy.veh_vsp_param(kVid, 8), 1.0f);
}

TEST_F(PowerModel, PricingChangesNothing) {
    const struct {
        int   type, engine;
        float v, a;
    } cases[] = {{1, kBatteryElectric, 47.26f, -0.26f},
                 {4, kEnginePlugInHybrid, 50.0f, 0.5f},
                 {2, kEngineGasoline, 60.0f, 1.0f},
                 {3, kEngineHybrid, 33.0f, 0.3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        fresh_trip();
        engine(c.type, c.engine);
        const float      v = c.v, a = c.a;
        // Pricing returns the same rates as the real evaluation, but it does not fill the car's -1
        // markers, open a trace, or move the charge, even after a real call.
        const PowerRates priced = kzcpxm_price(*s, kCar, kVid, c.type, kLink, v, a);
        EXPECT_EQ(s->kzcpxm_energy.veh_soc(kCar), -1.0f);
        EXPECT_EQ(s->kzcpxm_energy.soc_threshold(kCar), -1.0f);
        EXPECT_FALSE(s->units.exists("phev_mode_trace.txt"));
        const Out real = run(c.type, v, a);
        EXPECT_EQ(priced.fuel, real.fuel);
        EXPECT_EQ(priced.energy, real.energy);
        EXPECT_EQ(priced.tem_val, real.vsp);
        EXPECT_EQ(priced.tem_par3, real.vsp_np);
        const float soc = s->kzcpxm_energy.veh_soc(kCar);
        kzcpxm_price(*s, kCar, kVid, c.type, kLink, v, a);
        EXPECT_EQ(s->kzcpxm_energy.veh_soc(kCar), soc);
        // Clearing the trace file, its units and the trace state lets the next case's "no trace
        // file" check hold.
        s->units.remove("phev_mode_trace.txt");
        s->units.close(kUnitPhevMode);
        s->units.close(kUnitPhevRate);
        s->kzcpxm_energy.phev_trace = {};
    }
}

// The older variant reads the slot's own speed and acceleration and codes
// engines 0 conventional, 1 electric, 2 hybrid.
TEST_F(PowerModel, OlderVariantOnTheSlotsOwnMotion) {
    auto&       ke = s->kzcpxm_energy;
    const auto& vp = s->vehper;
    // 40.04 and -1.96 are read from the slot and come back rounded to 40.0 and -2.0.
    s->vehplot.spd(kVid, 4) = 40.04f;
    s->vehicle.vacc(kVid, 2) = -1.96f;
    const double m = vp.vehmass(1);
    struct Case {
        int  engine;
        bool electric;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(c.engine);
        fresh_trip();
        engine(1, c.engine);
        float v = 0.0f, a = 0.0f, fuel = -1.0f, energy = -1.0f, vsp = 0.0f, np = 0.0f;
        kzcpfm_fuel_rate(*s, kCar, kVid, 1, v, a, 0, fuel, energy, vsp, np);
        EXPECT_EQ(v, 40.0f);
        EXPECT_EQ(a, -2.0f);
        ASSERT_LT(vsp, 0.0f);
        if (c.electric) {
            // Since vsp is negative, the electric energy is mass·vsp/3600 weighted by
            // exp(-reg_parm/2). Being negative, it raises the charge above 0.9.
            const double e = m * vsp / 3600.0 * std::exp(-vp.reg_parm(1) / 2.0);
            EXPECT_NEAR(energy, e, 1e-4 * std::fabs(e));
            EXPECT_EQ(fuel, 0.0f);
            EXPECT_NEAR(ke.veh_soc(kCar), 0.9 - e / (vp.battery_capacity(1) * 3600.0), 1e-6);
        } else {
            EXPECT_EQ(fuel, ke.kzcpfm_alpha(1, 1));
            EXPECT_EQ(energy, 0.0f);
        }
    }
    // A hybrid at its minimum charge runs on fuel.
    fresh_trip();
    // Code 2 is the hybrid here; at soc_min with negative vsp it burns the idle coefficient.
    engine(1, 2);
    ke.initial_soc(1) = vp.soc_min(1);
    float v = 0.0f, a = 0.0f, fuel = 0.0f, energy = 0.0f, vsp = 0.0f, np = 0.0f;
    kzcpfm_fuel_rate(*s, kCar, kVid, 1, v, a, 0, fuel, energy, vsp, np);
    EXPECT_EQ(fuel, ke.kzcpfm_alpha(1, 1));
    EXPECT_EQ(energy, 0.0f);
}

// A trace file that cannot be created is named once in the run log and
// counted once among the reports not written; the evaluation goes on.
TEST(PowerModelTraces, UncreatableTraceFileIsReportedOnce) {
    namespace fs = std::filesystem;
    // The directory is unique to this process. A directory named phev_mode_trace.txt makes that
    // trace file impossible to create as a file.
    const fs::path dir = fs::temp_directory_path() / ("velm_phev_" + std::to_string(getpid()));
    fs::create_directories(dir / "phev_mode_trace.txt");
    const fs::path home = fs::current_path();
    // The files are opened by bare name, so the working directory is switched into dir and
    // restored before dir is removed.
    fs::current_path(dir);
    std::string log;
    {
        auto s = std::make_unique<Sim>();
        s->write_traces = true;
        s->units.open_write(kUnitRunLog, "runerr.out");
        s->units.open_write(kUnitSummary, "summary.out");
        init_veh_param(*s);
        s->vehper.engine_type(4) = kEnginePlugInHybrid;
        s->kzcpxm_energy.initial_soc(4) = 0.9f;
        s->kzcpxm_energy.veh_soc(1) = s->kzcpxm_energy.soc_threshold(1) = -1.0f;
        s->kzcpxm_energy.veh_battery_capacity(1) = -1.0f;
        s->oddat.curlnk(1) = 1;
        // All three evaluations must still yield positive energy despite the failed file, and the
        // rate trace gets one line per call.
        for (int t = 0; t < 3; ++t) {
            float v = 40.0f, a = 0.5f, fuel = 0.0f, energy = 0.0f, vsp = 0.0f, np = 0.0f;
            kzcpxm_fuel_rate(*s, 1, 1, 4, 1, v, a, t, fuel, energy, vsp, np);
            EXPECT_GT(energy, 0.0f);
        }
        // Every unit is closed before its file is read back from disk.
        s->units.close_all();
    }
    std::ifstream      in(dir / "runerr.out");
    std::ostringstream text;
    text << in.rdbuf();
    log = text.str();
    std::ifstream      rate(dir / "phev_rate_trace.txt");
    std::ostringstream rate_text;
    rate_text << rate.rdbuf();
    fs::current_path(home);
    fs::remove_all(dir);
    // The error line, and the file counted once among the reports not written.
    EXPECT_EQ(lines(log), 2) << log;
    EXPECT_NE(log.find("710310"), std::string::npos);
    EXPECT_NE(log.find("phev_mode_trace.txt"), std::string::npos);
    EXPECT_NE(log.find(" Output file not written: phev_mode_trace.txt\n"), std::string::npos);
    EXPECT_EQ(lines(rate_text.str()), 3);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
