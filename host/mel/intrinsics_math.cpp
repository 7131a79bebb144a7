// The host's number and vector procedures.
#include <climits>
#include <cmath>
#include <cstdint>

#include "mel/intrinsics_args.h"

namespace mqhost::mel {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint64_t kFirstState = 0x853c49e6748fea9bULL;  // every stream starts here

double nextUniform(std::uint64_t& state) {
  // splitmix64: the same sequence on every machine and standard library.
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);  // [0, 1)
}

double degToRad(double d) { return d * kPi / 180.0; }
double radToDeg(double r) { return r * 180.0 / kPi; }
double sind(double d) { return std::sin(degToRad(d)); }
double cosd(double d) { return std::cos(degToRad(d)); }
double tand(double d) { return std::tan(degToRad(d)); }
double asind(double v) { return radToDeg(std::asin(v)); }
double acosd(double v) { return radToDeg(std::acos(v)); }
double atand(double v) { return radToDeg(std::atan(v)); }
double signOf(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }
double sinD(double v) { return std::sin(v); }
double cosD(double v) { return std::cos(v); }
double tanD(double v) { return std::tan(v); }
double asinD(double v) { return std::asin(v); }
double acosD(double v) { return std::acos(v); }
double atanD(double v) { return std::atan(v); }
double expD(double v) { return std::exp(v); }
double logD(double v) { return std::log(v); }
double log10D(double v) { return std::log10(v); }
double sqrtD(double v) { return std::sqrt(v); }
double floorD(double v) { return std::floor(v); }
double ceilD(double v) { return std::ceil(v); }
double truncD(double v) { return std::trunc(v); }
double atan2D(double y, double x) { return std::atan2(y, x); }
double atan2d(double y, double x) { return radToDeg(std::atan2(y, x)); }
double powD(double b, double e) { return std::pow(b, e); }
double hypotD(double a, double b) { return std::hypot(a, b); }

Vec3 crossOf(const Vec3& a, const Vec3& b) {
  return Vec3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dotOf(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

struct Interpreter::Impl::MathBuiltins : Args {
  static Value number(Impl& in, const CallExpr& c, std::size_t i) {
    Value v = scalar(in, c, i);
    if (v.type() == Type::Int || v.type() == Type::Float) return v;
    return Value(v.asFloat());
  }

  static Value abs_(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    const Value v = scalar(in, c, 0);
    if (v.type() == Type::Vector)
      return Value(Vec3{std::fabs(v.vec()[0]), std::fabs(v.vec()[1]), std::fabs(v.vec()[2])});
    if (v.type() == Type::Int) return Value(v.asInt() == INT_MIN ? INT_MIN : std::abs(v.asInt()));
    return Value(std::fabs(v.asFloat()));
  }

  template <double (*F)(double)>
  static Value math(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    return Value(F(number(in, c, 0).asFloat()));
  }

  template <double (*F)(double, double)>
  static Value math2(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    return Value(F(number(in, c, 0).asFloat(), number(in, c, 1).asFloat()));
  }

  template <bool Max>
  static Value minMax(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    const Value a = number(in, c, 0), b = number(in, c, 1);
    if (a.type() == Type::Int && b.type() == Type::Int)
      return Value(Max ? std::max(a.asInt(), b.asInt()) : std::min(a.asInt(), b.asInt()));
    return Value(Max ? std::max(a.asFloat(), b.asFloat()) : std::min(a.asFloat(), b.asFloat()));
  }

  // clamp(low, high, value)
  static Value clamp(Impl& in, const CallExpr& c) {
    arity(in, c, 3, 3);
    const double lo = number(in, c, 0).asFloat(), hi = number(in, c, 1).asFloat();
    const double v = number(in, c, 2).asFloat();
    return Value(v < lo ? lo : v > hi ? hi : v);
  }

  static Value mag(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    return Value(magnitude(vec(in, c, 0)));
  }

  static Value unit(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    const Vec3 v = vec(in, c, 0);
    const double m = magnitude(v);
    if (m == 0.0) return Value(v);  // the zero vector has no direction: it stays zero
    return Value(Vec3{v[0] / m, v[1] / m, v[2] / m});
  }

  static Value cross(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    return Value(crossOf(vec(in, c, 0), vec(in, c, 1)));
  }

  static Value dot(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    return Value(dotOf(vec(in, c, 0), vec(in, c, 1)));
  }

  // angle(a, b): between two vectors, in radians (0 when either has no length).
  static Value angle(Impl& in, const CallExpr& c) {
    arity(in, c, 2, 2);
    const Vec3 a = vec(in, c, 0), b = vec(in, c, 1);
    const double m = magnitude(a) * magnitude(b);
    if (m == 0.0) return Value(0.0);
    const double cosine = dotOf(a, b) / m;
    return Value(std::acos(cosine > 1 ? 1 : cosine < -1 ? -1 : cosine));
  }

  // rand([stream,] max) or rand([stream,] min, max), numbers or vectors (one draw a component).
  static Value rand(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 3);
    const std::vector<Value> args = scalars(in, c);
    std::size_t first = 0;
    std::uint64_t& state = drawStream(in, args, first);
    const std::size_t count = args.size() - first;
    const Value hiArg = args[first + count - 1];
    const Value loArg = count == 2 ? args[first] : Value(0);
    if (hiArg.type() == Type::Vector || loArg.type() == Type::Vector) {
      const Vec3 lo = spread(in, c, loArg), hi = spread(in, c, hiArg);
      Vec3 out{};
      for (int k = 0; k < 3; ++k) out[k] = lo[k] + (hi[k] - lo[k]) * nextUniform(state);
      return Value(out);
    }
    const double lo = loArg.asFloat(), hi = hiArg.asFloat();
    return Value(lo + (hi - lo) * nextUniform(state));
  }

  // seed([stream,] n): restarts the stream's sequence; answers n.
  static Value seed(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 2);
    const std::string stream = c.args.size() == 2 ? str(in, c, 0) : std::string("default");
    const int n = integer(in, c, c.args.size() - 1);
    streamState(in, stream) = kFirstState ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) * 0x9e3779b97f4a7c15ULL);
    return Value(n);
  }

  // gauss([stream,] sd): a normal draw of mean 0 and that standard deviation;
  // gauss([stream,] sdX, sdY): a vector <<x, y, 0>>; gauss([stream,] <<sdX, sdY, sdZ>>): a
  // vector, one draw a component (a zero deviation gives 0 there).
  static Value gauss(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 3);
    const std::vector<Value> args = scalars(in, c);
    std::size_t first = 0;
    std::uint64_t& state = drawStream(in, args, first);
    const std::size_t count = args.size() - first;
    if (count == 2) {
      const double sx = args[first].asFloat(), sy = args[first + 1].asFloat();
      const double x = sx * normal(state), y = sy * normal(state);
      return Value(Vec3{x, y, 0.0});
    }
    const Value& arg = args[first];
    if (arg.type() == Type::Vector || arg.type() == Type::Matrix) {
      const Vec3 sd = asVector(in, c, arg);
      Vec3 out{};
      for (int k = 0; k < 3; ++k) out[k] = sd[k] * normal(state);
      return Value(out);
    }
    return Value(arg.asFloat() * normal(state));
  }

  // noise(x), noise(x, y), noise(<<x, y, z>>): the host's noise field, here a value
  // noise of our own (the host's own values are not documented): random values in
  // [-1, 1] at the whole-number lattice points, blended between them with the quintic
  // fade 6t^5 - 15t^4 + 10t^3, so it is continuous (with continuous first and second
  // derivatives), the same for the same point in every run, and never outside [-1, 1].
  // noise(x) is the field along the x axis, noise(x, y) in the z = 0 plane.
  static Value noise(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 2);
    if (c.args.size() == 2) return Value(valueNoise(number(in, c, 0).asFloat(), number(in, c, 1).asFloat(), 0.0));
    const Value arg = scalar(in, c, 0);
    if (arg.type() == Type::Vector || arg.type() == Type::Matrix) {
      const Vec3 p = asVector(in, c, arg);
      return Value(valueNoise(p[0], p[1], p[2]));
    }
    return Value(valueNoise(arg.asFloat(), 0.0, 0.0));
  }

  // linstep(start, end, parameter): where the parameter lies between start and end, 0 to 1;
  // 0 below start, 1 at or past end (so start == end is a step at start).
  static double stepFraction(double lo, double hi, double x) {
    if (x < lo) return 0.0;
    if (x >= hi) return 1.0;
    return (x - lo) / (hi - lo);
  }
  static Value linstep(Impl& in, const CallExpr& c) {
    arity(in, c, 3, 3);
    return Value(stepFraction(number(in, c, 0).asFloat(), number(in, c, 1).asFloat(), number(in, c, 2).asFloat()));
  }

  // smoothstep(start, end, parameter): linstep eased by the cubic 3t^2 - 2t^3, so its
  // slope is 0 at both ends.
  static Value smoothstep(Impl& in, const CallExpr& c) {
    arity(in, c, 3, 3);
    const double t = stepFraction(number(in, c, 0).asFloat(), number(in, c, 1).asFloat(), number(in, c, 2).asFloat());
    return Value(t * t * (3.0 - 2.0 * t));
  }

  // hermite(start, end, startTangent, endTangent, parameter): the cubic Hermite curve at
  // the parameter (0 the start, 1 the end; others extrapolate). Floats give a float; if
  // any of the four points or tangents is a vector, all are read as vectors and the
  // result is a vector.
  static Value hermite(Impl& in, const CallExpr& c) {
    arity(in, c, 5, 5);
    Value parts[4];
    bool anyVector = false;
    for (std::size_t i = 0; i < 4; ++i) {
      parts[i] = scalar(in, c, i);
      anyVector = anyVector || parts[i].type() == Type::Vector;
    }
    const double u = number(in, c, 4).asFloat();
    const double u2 = u * u, u3 = u2 * u;
    const double h[4] = {2 * u3 - 3 * u2 + 1, -2 * u3 + 3 * u2, u3 - 2 * u2 + u, u3 - u2};
    if (!anyVector) {
      double r = 0;
      for (int i = 0; i < 4; ++i) r += h[i] * parts[i].asFloat();
      return Value(r);
    }
    Vec3 r{};
    for (std::size_t i = 0; i < 4; ++i) {
      Value v;
      if (!parts[i].convertTo(Type::Vector, v))
        in.raise("Argument " + std::to_string(i + 1) + " of hermite must be a vector, not " + typeName(parts[i].type()) + ".");
      for (int k = 0; k < 3; ++k) r[k] += h[i] * v.vec()[k];
    }
    return Value(r);
  }

  // rot(point, axis, angle): the point turned about the axis through the origin by the
  // angle in radians, counterclockwise looking down the axis (right-handed). An axis of
  // no length leaves the point where it is.
  static Value rot(Impl& in, const CallExpr& c) {
    arity(in, c, 3, 3);
    const Vec3 p = vec(in, c, 0), axis = vec(in, c, 1);
    const double angle = number(in, c, 2).asFloat();
    const double m = magnitude(axis);
    if (m == 0.0) return Value(p);
    const Vec3 n{axis[0] / m, axis[1] / m, axis[2] / m};
    const double cs = std::cos(angle), sn = std::sin(angle), along = dotOf(n, p) * (1.0 - cs);
    const Vec3 nxp = crossOf(n, p);
    Vec3 r{};
    for (int k = 0; k < 3; ++k) r[k] = p[k] * cs + nxp[k] * sn + n[k] * along;
    return Value(r);
  }

  // sphrand([stream,] radius) or sphrand([stream,] <<rx, ry, rz>>): a point drawn evenly
  // from inside the sphere of that radius (a vector scales each axis: an ellipsoid).
  static Value sphrand(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 2);
    const std::string stream = c.args.size() == 2 ? str(in, c, 0) : std::string("default");
    const Vec3 radius = vec(in, c, c.args.size() - 1);
    std::uint64_t& state = streamState(in, stream);
    double x, y, z;
    do {  // the cube's points that fall in the ball: about two tries a draw
      x = 2.0 * nextUniform(state) - 1.0;
      y = 2.0 * nextUniform(state) - 1.0;
      z = 2.0 * nextUniform(state) - 1.0;
    } while (x * x + y * y + z * z > 1.0);
    return Value(Vec3{x * radius[0], y * radius[1], z * radius[2]});
  }

  // dnoise(<<x, y, z>>): the gradient of noise at the point, divided by the steepest slope
  // noise can have along an axis (kNoiseSlopeBound), so each component is in [-1, 1]. A
  // number is the point on the x axis, as for noise(x).
  static Value dnoise(Impl& in, const CallExpr& c) {
    arity(in, c, 1, 1);
    const Value arg = scalar(in, c, 0);
    const bool point = arg.type() == Type::Vector || arg.type() == Type::Matrix;
    const Vec3 p = point ? asVector(in, c, arg) : Vec3{arg.asFloat(), 0.0, 0.0};
    const Vec3 g = noiseGradient(p[0], p[1], p[2]);
    Vec3 out{};
    for (int k = 0; k < 3; ++k) {
      const double v = g[k] / kNoiseSlopeBound;
      out[k] = v < -1.0 ? -1.0 : v > 1.0 ? 1.0 : v;
    }
    return Value(out);
  }

 private:
  // Box-Muller: two uniform draws make one standard normal draw.
  static double normal(std::uint64_t& state) {
    const double u1 = 1.0 - nextUniform(state);  // (0, 1]: the logarithm stays finite
    const double u2 = nextUniform(state);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
  }

  // The lattice, periodic every 2^32 units along each axis so that any finite point
  // has a cell; the period keeps the field continuous where the index wraps.
  static std::uint32_t cellIndex(double floorOfCoordinate) {
    const double wrapped = std::fmod(floorOfCoordinate, 4294967296.0);
    const double positive = wrapped < 0 ? wrapped + 4294967296.0 : wrapped;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(positive));
  }
  static double latticeValue(std::uint32_t i, std::uint32_t j, std::uint32_t k) {
    std::uint64_t z = (static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ULL) ^
                      (static_cast<std::uint64_t>(j) * 0xC2B2AE3D27D4EB4FULL) ^
                      (static_cast<std::uint64_t>(k) * 0x165667B19E3779F9ULL);
    return nextUniform(z) * 2.0 - 1.0;
  }
  static double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
  static double valueNoise(double x, double y, double z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0.0;
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const double tx = fade(x - fx), ty = fade(y - fy), tz = fade(z - fz);
    const std::uint32_t i = cellIndex(fx), j = cellIndex(fy), k = cellIndex(fz);
    auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    double plane[2];
    for (int dz = 0; dz < 2; ++dz) {
      const std::uint32_t kk = k + static_cast<std::uint32_t>(dz);
      const double a = lerp(latticeValue(i, j, kk), latticeValue(i + 1, j, kk), tx);
      const double b = lerp(latticeValue(i, j + 1, kk), latticeValue(i + 1, j + 1, kk), tx);
      plane[dz] = lerp(a, b, ty);
    }
    const double v = lerp(plane[0], plane[1], tz);
    return v < -1.0 ? -1.0 : v > 1.0 ? 1.0 : v;  // rounding aside, a blend of values in range
  }

  // The fade's slope peaks at 30/16 (t = 1/2) and two lattice values differ by at most 2,
  // so no partial derivative of the noise exceeds this.
  static constexpr double kNoiseSlopeBound = 2.0 * 30.0 / 16.0;
  static double fadeSlope(double t) { return 30.0 * t * t * (1.0 - t) * (1.0 - t); }
  // The exact gradient of valueNoise: the blend of the cell's corners differentiated along
  // each axis in turn.
  static Vec3 noiseGradient(double x, double y, double z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return Vec3{0.0, 0.0, 0.0};
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const double t[3] = {x - fx, y - fy, z - fz};
    const double w[3] = {fade(t[0]), fade(t[1]), fade(t[2])};
    const std::uint32_t i = cellIndex(fx), j = cellIndex(fy), k = cellIndex(fz);
    Vec3 g{};
    for (int d = 0; d < 8; ++d) {
      const int corner[3] = {d & 1, (d >> 1) & 1, (d >> 2) & 1};
      const double value = latticeValue(i + static_cast<std::uint32_t>(corner[0]), j + static_cast<std::uint32_t>(corner[1]),
                                        k + static_cast<std::uint32_t>(corner[2]));
      double weight[3];
      for (int a = 0; a < 3; ++a) weight[a] = corner[a] ? w[a] : 1.0 - w[a];
      for (int a = 0; a < 3; ++a) {
        const double slope = (corner[a] ? 1.0 : -1.0) * fadeSlope(t[a]);
        g[a] += value * slope * weight[(a + 1) % 3] * weight[(a + 2) % 3];
      }
    }
    return g;
  }

  static bool isStreamName(const Value& v) {
    bool ok = false;
    if (v.type() == Type::String) parseFloat(v.text(), &ok);
    return v.type() == Type::String && !ok;
  }
  static std::uint64_t& streamState(Impl& in, const std::string& name) {
    return in.randomStreams.emplace(name, kFirstState).first->second;
  }
  // Every argument once, in order: a draw looks at its first to tell a stream's name
  // from a number, and an argument with side effects must still run once.
  static std::vector<Value> scalars(Impl& in, const CallExpr& c) {
    std::vector<Value> out;
    for (std::size_t i = 0; i < c.args.size(); ++i) out.push_back(scalar(in, c, i));
    return out;
  }
  // The stream a draw takes its numbers from, named by a leading text argument that is
  // not a number (always the first of three), else "default"; `first` gets the index of
  // the first number.
  static std::uint64_t& drawStream(Impl& in, const std::vector<Value>& args, std::size_t& first) {
    first = 0;
    std::string stream = "default";
    if (args.size() == 3 || (args.size() == 2 && isStreamName(args[0]))) {
      stream = args[0].asString();
      first = 1;
    }
    return streamState(in, stream);
  }
  static Vec3 asVector(Impl& in, const CallExpr& c, const Value& v) {
    Value out;
    if (!v.convertTo(Type::Vector, out)) in.raise(c.name + " takes a number or a vector, not a matrix of that size.");
    return out.vec();
  }
  static Vec3 spread(Impl& in, const CallExpr& c, const Value& v) {
    Value out;
    if (!v.convertTo(Type::Vector, out)) in.raise(c.name + ": a range must be a number or a vector.");
    return out.vec();
  }
};

void Interpreter::Impl::addMathIntrinsics(IntrinsicTable& t) {
  using B = MathBuiltins;
  t["abs"] = &B::abs_;
  t["floor"] = &B::math<floorD>;
  t["ceil"] = &B::math<ceilD>;
  t["trunc"] = &B::math<truncD>;
  t["sqrt"] = &B::math<sqrtD>;
  t["sin"] = &B::math<sinD>;
  t["cos"] = &B::math<cosD>;
  t["tan"] = &B::math<tanD>;
  t["asin"] = &B::math<asinD>;
  t["acos"] = &B::math<acosD>;
  t["atan"] = &B::math<atanD>;
  t["sind"] = &B::math<sind>;
  t["cosd"] = &B::math<cosd>;
  t["tand"] = &B::math<tand>;
  t["asind"] = &B::math<asind>;
  t["acosd"] = &B::math<acosd>;
  t["atand"] = &B::math<atand>;
  t["exp"] = &B::math<expD>;
  t["log"] = &B::math<logD>;
  t["log10"] = &B::math<log10D>;
  t["sign"] = &B::math<signOf>;
  t["deg_to_rad"] = &B::math<degToRad>;
  t["rad_to_deg"] = &B::math<radToDeg>;
  t["atan2"] = &B::math2<atan2D>;
  t["atan2d"] = &B::math2<atan2d>;
  t["pow"] = &B::math2<powD>;
  t["hypot"] = &B::math2<hypotD>;
  t["min"] = &B::minMax<false>;
  t["max"] = &B::minMax<true>;
  t["clamp"] = &B::clamp;
  t["mag"] = &B::mag;
  t["unit"] = &B::unit;
  t["cross"] = &B::cross;
  t["dot"] = &B::dot;
  t["angle"] = &B::angle;
  t["rand"] = &B::rand;
  t["seed"] = &B::seed;
  t["gauss"] = &B::gauss;
  t["noise"] = &B::noise;
  t["dnoise"] = &B::dnoise;
  t["linstep"] = &B::linstep;
  t["smoothstep"] = &B::smoothstep;
  t["hermite"] = &B::hermite;
  t["rot"] = &B::rot;
  t["sphrand"] = &B::sphrand;
}

}  // namespace mqhost::mel
