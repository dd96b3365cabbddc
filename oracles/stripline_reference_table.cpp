// Reference values of the offset stripline model for eight fixed cases: impedance,
// electrical length, permittivity, conductor and dielectric loss, skin depth.
// The rows are printed as the body of an array literal so they paste into test data.
//
// The values are printed to seventeen digits, so every rounding step shows: each
// formula is written with the exact grouping and operand order of the model and must
// be compiled without reassociation or multiply-add contraction (no -ffast-math, no
// FMA target).
#include <cmath>
#include <cstdio>

// One case, in SI units. The tenth field is kept for the shape of the case table;
// nothing reads it.
struct P {
    double W;      // strip width
    double L;      // line length
    double T;      // strip thickness
    double A;      // distance from the strip to the nearer ground plane
    double er;     // relative permittivity
    double tand;   // loss tangent
    double f;      // frequency
    double sigma;  // conductivity of the strip
    double murC;   // relative permeability of the strip
    double unused;
};

static const double PI = 3.141592653589793;
static const double PLANE_SPACING = 0.0016;  // H: the same board for every case

static const P CASES[] = {
    {0.0002, 0.05, 3.5e-5, 0.0008, 4.5, 0.02, 1e9, 5.8e7, 1, 0},
    {0.001, 0.05, 3.5e-5, 0.0008, 4.5, 0.02, 1e9, 5.8e7, 1, 0},
    {0.0001, 0.05, 3.5e-5, 0.0008, 4.5, 0.02, 1e9, 5.8e7, 1, 0},
    {0.00035, 0.025, 1.75e-5, 0.0005, 2.2, 0.001, 5e9, 5.8e7, 1, 0},
    {0.002, 0.01, 7e-5, 0.001, 10.2, 0.0023, 2e9, 5.8e7, 1, 0},
    {0.0005, 0.05, 3.5e-5, 0.0003, 4.5, 0.02, 1e9, 5.8e7, 1, 0},
    {0.0005, 0.05, 3.5e-5, 0.001265, 4.5, 0.02, 1e9, 5.8e7, 1, 0},
    {0.000512, 0.05, 3.5e-5, 0.0008, 4.5, 0.02, 1e9, 5.8e7, 1, 0},
};

// Impedance of a symmetric stripline with plane spacing b; its conductor attenuation
// per metre goes to `loss`.
static double lineImpedance(const P& p, double b, double& loss)
{
    const double rs = sqrt((p.f / p.sigma) / 17.2);
    const double d = b - p.T;

    if (p.W / d >= 0.35) {
        // Wide strip: parallel-plate part plus fringing.
        const double L1 = log(((b + b) - p.T) / d);
        const double L2 = log((((b * b) / d) / d) - 1.0);
        const double den = ((((b + b) * L1) - (p.T * L2)) / PI) + p.W;
        const double Z = (((376.730313668 * d) / sqrt(p.er)) * 0.25) / den;
        const double a = (((p.er * 2.02e-6) * Z) / d) * rs;
        loss = ((log(((b + b) / p.T) - 1.0) * (((p.T + b) / d) / PI)) + (((p.W + p.W) / d) + 1.0)) * a;
        return Z;
    }

    // Narrow strip: replaced by a round conductor of diameter de. q is the smaller
    // cross-section dimension over the larger one, big the larger one.
    double q;
    double big;
    if (p.T / p.W > 1.0) {
        q = p.W / p.T;
        big = p.T;
    } else {
        q = p.T / p.W;
        big = p.W;
    }
    const double g = 12.566370614359172 / q;
    const double lg = log(g);
    const double de = (big * 0.5) * ((((q / PI) * (1.0 + lg)) + 1.0) + (pow(q, 1.65) * 0.236));
    const double Z = (59.95849163282242 / sqrt(p.er)) * log(((b * 4.0) / PI) / de);
    const double br = (((((de / b) + 0.5) + ((0.5 * q) / PI)) + (lg * 0.15915494309189535))
                       + (pow(q, 0.65) * 0.1947))
                      - (pow(q, 1.65) * 0.0767);
    loss = (((0.01141 / Z) / de) * rs) * br;
    return Z;
}

int main()
{
    puts("  //  W(m)      H(m)      T(m)      A(m)      er     Z0            ang_l(rad)    "
         "eps_eff  cond(dB)      diel(dB)      skin(m)");

    for (const P& p : CASES) {
        const double skin = 1.0 / sqrt((((PI * p.f) * p.murC) * 1.2566370614e-6) * p.sigma);

        // The offset line as two symmetric striplines, one on each side of the strip.
        double loss1;
        const double b1 = (p.A + p.A) + p.T;
        const double Z1 = lineImpedance(p, b1, loss1);

        double loss2;
        const double b2 = ((PLANE_SPACING - p.A) + (PLANE_SPACING - p.A)) - p.T;
        const double Z2 = lineImpedance(p, b2, loss2);

        const double Z0 = 2.0 / ((1.0 / Z2) + (1.0 / Z1));
        const double cond = (loss1 + loss2) * p.L;
        const double diel = ((((8.685889638065035 * p.L) * 1.0479225109758408e-8) * p.f) * sqrt(p.er)) * p.tand;
        const double ang_l = (p.f * ((p.L * 6.283185307179586) * sqrt(p.er))) / 299792458.0;
        const double eps_eff = p.er;  // homogeneous dielectric
        const double twelfth = sqrt(p.er) * 33.44481605351171;

        printf("  [%.6g, %.6g, %.6g, %.6g, %.6g, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g, %.17g],\n",
               p.W, PLANE_SPACING, p.T, p.A, p.er, Z0, ang_l, eps_eff, cond, diel, skin, twelfth);
    }
    return 0;
}
