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
    std::size_t first = 0;
    std::uint64_t& state = drawStream(in, c, first);
    const std::size_t count = c.args.size() - first;
    const Value hiArg = scalar(in, c, first + count - 1);
    const Value loArg = count == 2 ? scalar(in, c, first) : Value(0);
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
    std::size_t first = 0;
    std::uint64_t& state = drawStream(in, c, first);
    const std::size_t count = c.args.size() - first;
    if (count == 2) {
      const double sx = number(in, c, first).asFloat(), sy = number(in, c, first + 1).asFloat();
      const double x = sx * normal(state), y = sy * normal(state);
      return Value(Vec3{x, y, 0.0});
    }
    const Value arg = scalar(in, c, first);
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

  static bool isStreamName(const Value& v) {
    bool ok = false;
    if (v.type() == Type::String) parseFloat(v.text(), &ok);
    return v.type() == Type::String && !ok;
  }
  static std::uint64_t& streamState(Impl& in, const std::string& name) {
    return in.randomStreams.emplace(name, kFirstState).first->second;
  }
  // The stream a draw takes its numbers from, named by a leading text argument that is
  // not a number (always the first of three), else "default"; `first` gets the index of
  // the first number.
  static std::uint64_t& drawStream(Impl& in, const CallExpr& c, std::size_t& first) {
    first = 0;
    std::string stream = "default";
    if (c.args.size() == 3 || (c.args.size() == 2 && isStreamName(in.eval(*c.args[0])))) {
      stream = str(in, c, 0);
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
}

}  // namespace mqhost::mel
