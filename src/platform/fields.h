#pragma once
// Field tables: how scene and template JSON sets a component's public members by
// name, and how `dump` reads them back.
//
// A component type describes itself once:
//   static void describe(TypeBuilder<CarSelector>& t) {
//       t.field("cars", &CarSelector::cars).op("Select3", &CarSelector::Select3);
//   }
// Member types are handled by FieldCodec<T>; a layer adds a specialisation for its own
// value types (audio clips, curves...).
//
// In this file, in order: FieldContext and TemplateRef; the codecs (bool, integers, floats and
// FieldRange with inFieldRange and the values a range applies to, strings, vectors, rotations,
// enums, lists, keyed curves, object and component references, templates); FieldInfo, OpInfo,
// FieldCheck and TypeInfo, a type's table; TypeBuilder, which builds it (fields, ranged fields,
// ordered pairs, a part's whole table, numbered elements, operations).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "core/curve.h"
#include "platform/component.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

using Json = nlohmann::json;
class EngineContext;

// Resolves object paths while a template or scene is being built.
struct FieldContext {
    EngineContext& engine;
    SceneObject* root = nullptr;  // template root; nullptr for scene files (paths from scene roots)
    // JSON pointer of the value being read, for error messages. A codec reading inside the
    // value (an array's items) adds where it failed behind what it found, on failure only.
    std::string pointer;

    SceneObject* resolve(std::string_view path) const;
};

// A reference to a template asset by resource path ("Cars/TestCar").
struct TemplateRef {
    std::string path;
    bool empty() const { return path.empty(); }
};

template <class T, class Enable = void>
struct FieldCodec;  // read(const Json&, T&, FieldContext&, std::string& error) -> bool; write(const
                    // T&) -> Json

// Enums: declare `std::span<const std::string_view> enumNames(MyEnum)` next to the enum
// (found by argument-dependent lookup); values are the index into that list.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { enumNames(e) } -> std::convertible_to<std::span<const std::string_view>>;
};

std::string jsonTypeName(const Json& j);

template <>
struct FieldCodec<bool> {
    static bool read(const Json& j, bool& v, FieldContext&, std::string& err) {
        if (!j.is_boolean()) return err = "expected true or false, got " + jsonTypeName(j), false;
        v = j.get<bool>();
        return true;
    }
    static Json write(bool v) { return v; }
};

template <>
struct FieldCodec<std::int32_t> {
    static bool read(const Json& j, std::int32_t& v, FieldContext&, std::string& err) {
        if (!j.is_number_integer())
            return err = "expected an integer, got " + jsonTypeName(j), false;
        // Above INT64_MAX the value is only held unsigned; read as int64 it would wrap.
        if (j.is_number_unsigned() && j.get<std::uint64_t>() > INT32_MAX)
            return err = "integer out of the int32 range", false;
        const auto x = j.get<std::int64_t>();
        if (x < INT32_MIN || x > INT32_MAX) return err = "integer out of the int32 range", false;
        v = static_cast<std::int32_t>(x);
        return true;
    }
    static Json write(std::int32_t v) { return v; }
};

// Bit masks (layer masks): a whole number from 0 to 4294967295.
template <>
struct FieldCodec<std::uint32_t> {
    static bool read(const Json& j, std::uint32_t& v, FieldContext&, std::string& err) {
        if (!j.is_number_integer() ||
            (j.is_number_unsigned() && j.get<std::uint64_t>() > UINT32_MAX) ||
            j.get<std::int64_t>() < 0 ||
            j.get<std::int64_t>() > static_cast<std::int64_t>(UINT32_MAX))
            return err = "expected a whole number from 0 to 4294967295", false;
        v = static_cast<std::uint32_t>(j.get<std::int64_t>());
        return true;
    }
    static Json write(std::uint32_t v) { return v; }
};

// Largest magnitude an authored float may have unless its field says otherwise. Nothing in a
// car or a scene comes near it (stiffnesses are tens of thousands, distances a few km); a
// bigger number is a typo, and one beyond float range would silently become infinity.
inline constexpr double kMaxAuthoredFloat = 1e6;

// Reads one authored number as a float: finite and within +-kMaxAuthoredFloat.
inline bool readAuthoredFloat(const Json& j, float& v, std::string& err) {
    if (!j.is_number()) return err = "expected a number, got " + jsonTypeName(j), false;
    const double d = j.get<double>();
    if (!(d >= -kMaxAuthoredFloat && d <= kMaxAuthoredFloat))
        return err = "number " + j.dump() + " is out of range (expected -1e6 to 1e6)", false;
    v = static_cast<float>(d);
    return true;
}

template <>
struct FieldCodec<float> {
    static bool read(const Json& j, float& v, FieldContext&, std::string& err) {
        return readAuthoredFloat(j, v, err);
    }
    static Json write(float v) { return v; }
};

// The authored range of one numeric field, inclusive: counts that size allocations, and the
// physical values a car, a body or a wheel cannot run with outside it (a mass of 0, a wheel
// radius of 0, a negative spring).
struct FieldRange {
    double min;
    double max;
};

// Whether `v` lies in `range`; otherwise `err` says so, naming the range and `authored`, the
// value as written.
inline bool inFieldRange(double v, FieldRange range, const Json& authored, std::string& err) {
    if (v >= range.min && v <= range.max) return true;
    auto text = [](double d) {
        return d == static_cast<double>(static_cast<std::int64_t>(d))
                   ? std::to_string(static_cast<std::int64_t>(d))
                   : Json(d).dump();
    };
    err = "expected a value from " + text(range.min) + " to " + text(range.max) + ", got " +
          authored.dump();
    return false;
}

// The values a range applies to: a number, or each number of a list or of a glm vector.
template <class M>
concept NumberList = requires(const M& m) {
    typename M::value_type;
    { m.size() } -> std::convertible_to<std::size_t>;
}
&&std::is_arithmetic_v<typename M::value_type> && !std::is_same_v<M, std::string>;
template <class M>
concept GlmVector = requires(const M& m) {
    { M::length() } -> std::convertible_to<int>;
    { m[0] } -> std::convertible_to<double>;
};
template <class M>
concept RangedValue = std::is_arithmetic_v<M> || NumberList<M> || GlmVector<M>;

template <RangedValue M>
std::size_t rangedCount(const M& m) {
    if constexpr (std::is_arithmetic_v<M>)
        return 1;
    else if constexpr (GlmVector<M>)
        return static_cast<std::size_t>(M::length());
    else
        return m.size();
}
template <RangedValue M>
double rangedAt(const M& m, std::size_t i) {
    if constexpr (std::is_arithmetic_v<M>)
        return static_cast<double>(m);
    else if constexpr (GlmVector<M>)
        return static_cast<double>(m[static_cast<typename M::length_type>(i)]);
    else
        return static_cast<double>(m[i]);
}

template <>
struct FieldCodec<std::string> {
    static bool read(const Json& j, std::string& v, FieldContext&, std::string& err) {
        if (!j.is_string()) return err = "expected a string, got " + jsonTypeName(j), false;
        v = j.get<std::string>();
        return true;
    }
    static Json write(const std::string& v) { return v; }
};

template <int N>
bool readFloats(const Json& j, float* out, std::string& err) {
    if (!j.is_array() || j.size() != N) {
        err = "expected an array of " + std::to_string(N) + " numbers";
        return false;
    }
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) return err = "expected an array of numbers", false;
        if (!readAuthoredFloat(j[i], out[i], err)) return false;
    }
    return true;
}

template <>
struct FieldCodec<glm::vec2> {
    static bool read(const Json& j, glm::vec2& v, FieldContext&, std::string& err) {
        return readFloats<2>(j, &v.x, err);
    }
    static Json write(const glm::vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<glm::vec3> {
    static bool read(const Json& j, glm::vec3& v, FieldContext&, std::string& err) {
        return readFloats<3>(j, &v.x, err);
    }
    static Json write(const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<glm::vec4> {
    static bool read(const Json& j, glm::vec4& v, FieldContext&, std::string& err) {
        return readFloats<4>(j, &v.x, err);
    }
    static Json write(const glm::vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations: [x, y, z] Euler degrees, or [x, y, z, w] quaternion.
template <>
struct FieldCodec<glm::quat> {
    static bool read(const Json& j, glm::quat& v, FieldContext&, std::string& err);
    static Json write(const glm::quat& v);
};

template <NamedEnum E>
struct FieldCodec<E> {
    static bool read(const Json& j, E& v, FieldContext&, std::string& err) {
        const auto names = enumNames(E{});
        if (j.is_number_integer() &&
            !(j.is_number_unsigned() && j.get<std::uint64_t>() > names.size())) {
            const auto i = j.get<std::int64_t>();
            if (i >= 0 && i < static_cast<std::int64_t>(names.size())) {
                v = static_cast<E>(i);
                return true;
            }
        } else if (j.is_string()) {
            const auto s = j.get<std::string>();
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == s) {
                    v = static_cast<E>(i);
                    return true;
                }
        }
        err = "expected one of";
        for (auto n : names) err += " \"" + std::string(n) + "\"";
        return false;
    }
    static Json write(E v) {
        const auto names = enumNames(E{});
        const auto i = static_cast<std::size_t>(v);
        return i < names.size() ? Json(std::string(names[i])) : Json(static_cast<int>(i));
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool read(const Json& j, std::vector<T>& v, FieldContext& ctx, std::string& err) {
        if (!j.is_array()) return err = "expected an array, got " + jsonTypeName(j), false;
        std::vector<T> out(j.size());
        // The item's index joins ctx.pointer only when the item fails, in front of whatever the
        // item's own codec added: a successful read leaves the pointer as it found it.
        const std::size_t base = ctx.pointer.size();
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!FieldCodec<T>::read(j[i], out[i], ctx, err)) {
                ctx.pointer.insert(base, std::to_string(i));
                ctx.pointer.insert(base, 1, '/');
                return false;
            }
        }
        v = std::move(out);
        return true;
    }
    static Json write(const std::vector<T>& v) {
        Json a = Json::array();
        for (auto& x : v) a.push_back(FieldCodec<T>::write(x));
        return a;
    }
};

// Keyed curves: [[time, value], ...] with smooth automatic tangents (the first key flat), or
// [[time, value, inTangent, outTangent], ...] with the tangents as given.
template <>
struct FieldCodec<KeyedCurve> {
    static bool read(const Json& j, KeyedCurve& v, FieldContext&, std::string& err) {
        if (!j.is_array()) return err = "expected an array of curve keys", false;
        std::vector<CurveKey> explicitKeys;
        KeyedCurve autoCurve;
        std::size_t width = 0;
        for (const Json& k : j) {
            float f[4] = {0, 0, 0, 0};
            if (!k.is_array() || (k.size() != 2 && k.size() != 4) ||
                (width != 0 && k.size() != width))
                return err =
                           "expected keys that are all [time, value] or all [time, value, "
                           "inTangent, outTangent]",
                       false;
            width = k.size();
            for (std::size_t i = 0; i < width; ++i) {
                if (!k[i].is_number()) return err = "expected numbers in a curve key", false;
                if (!readAuthoredFloat(k[i], f[i], err)) return false;
            }
            if (width == 4)
                explicitKeys.push_back({f[0], f[1], f[2], f[3]});
            else if (autoCurve.addKey(f[0], f[1]) < 0)
                return err = "two curve keys at the same time", false;
        }
        if (width == 4)
            v.setKeys(explicitKeys);
        else
            v = std::move(autoCurve);
        return true;
    }
    static Json write(const KeyedCurve& v) {
        Json a = Json::array();
        for (const CurveKey& k : v.keys())
            a.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
        return a;
    }
};

// Object references: a path relative to the template root ("Wheels/FL", "." for the root
// itself) or, in scene files, from a scene root ("Canvas/Panel"); null for none.
template <>
struct FieldCodec<Ref<SceneObject>> {
    static bool read(const Json& j, Ref<SceneObject>& v, FieldContext& ctx, std::string& err);
    static Json write(const Ref<SceneObject>& v);
};

// Component references: the object's path; the component of the member's type on it.
template <class C>
requires std::is_base_of_v<Component, C>
struct FieldCodec<Ref<C>> {
    static bool read(const Json& j, Ref<C>& v, FieldContext& ctx, std::string& err) {
        Ref<SceneObject> o;
        if (!FieldCodec<Ref<SceneObject>>::read(j, o, ctx, err)) return false;
        if (!o) return v.reset(), true;
        C* c = o->template getComponent<C>();
        if (!c)
            return err = "object \"" + o->path() + "\" has no component of the expected type",
                   false;
        v.reset(c);
        return true;
    }
    static Json write(const Ref<C>& v) { return v ? Json(v->object().path()) : Json(nullptr); }
};

template <>
struct FieldCodec<TemplateRef> {
    static bool read(const Json& j, TemplateRef& v, FieldContext& ctx, std::string& err);
    static Json write(const TemplateRef& v) {
        return v.path.empty() ? Json(nullptr) : Json(v.path);
    }
};

struct FieldInfo {
    std::string name;
    std::function<bool(Component&, const Json&, FieldContext&, std::string&)> read;
    std::function<Json(const Component&)> write;
};

struct OpInfo {
    std::string name;
    std::function<void(Component&)> call;
};

// A rule between two fields of one component, checked once all its authored fields are read:
// `check` answers why the pair is wrong, or nothing. Reported at `high` when that was authored,
// else at `low`.
struct FieldCheck {
    std::string low, high;
    std::function<std::string(Component&)> check;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // a default-constructed component
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::vector<FieldCheck> checks;
    bool runsFrame = true;  // the type overrides onFrame / onPhysicsStep
    bool runsPhysicsStep = true;

    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;
};

// A field or operation registered a second time under the same name: a fault in the code (the
// second would be unreachable from every file and script). Prints one line naming the type and
// the name, and aborts.
[[noreturn]] void refuseSecondRegistration(const TypeInfo& type, std::string_view kind,
                                           std::string_view name);

template <class T>
class TypeBuilder;

// A type that registers its own fields and operations: static void describe(TypeBuilder<T>&).
template <class T>
concept Describable = requires(TypeBuilder<T>& b) {
    T::describe(b);
};

// Builds a type's field table and operations. Each name is registered once: a second field or
// operation of the same name is refused (refuseSecondRegistration).
template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // Everything the base class B registers for itself (its static describe), as fields and
    // operations of T: a type composed of parts takes each part's table whole.
    template <class B>
    requires std::is_base_of_v<B, T> && Describable<B> TypeBuilder& include() {
        TypeBuilder<B> base(info_);
        B::describe(base);
        return *this;
    }

    // `member` may belong to a base class of T.
    template <class M, class B>
    requires std::is_base_of_v<B, T> TypeBuilder& field(std::string name, M B::*member) {
        if (info_.field(name)) refuseSecondRegistration(info_, "field", name);
        info_.fields.push_back(FieldInfo{
            std::move(name),
            [member](Component& c, const Json& j, FieldContext& ctx, std::string& err) {
                return FieldCodec<M>::read(j, static_cast<B&>(static_cast<T&>(c)).*member, ctx,
                                           err);
            },
            [member](const Component& c) {
                return FieldCodec<M>::write(static_cast<const B&>(static_cast<const T&>(c)).*
                                            member);
            }});
        return *this;
    }

    // A numeric field (a number, or a list or vector of numbers, each) that must stay within
    // `range`, checked after the value is read; a value outside keeps the one before.
    template <class M, class B>
    requires std::is_base_of_v<B, T> && RangedValue<M> TypeBuilder& field(std::string name,
                                                                          M B::*member,
                                                                          FieldRange range) {
        field(std::move(name), member);
        auto plain = std::move(info_.fields.back().read);
        info_.fields.back().read = [plain = std::move(plain), member, range](
                                       Component& c, const Json& j, FieldContext& ctx,
                                       std::string& err) {
            M& target = static_cast<B&>(static_cast<T&>(c)).*member;
            M before = target;
            if (!plain(c, j, ctx, err)) return false;
            for (std::size_t i = 0; i < rangedCount(target); ++i) {
                const bool one = std::is_arithmetic_v<M>;
                // The number as written, not as stored: 0.01 read into a float is just below
                // 0.01, and a bound written in the range must hold.
                const Json& authored = one ? j : j[i];
                const double v =
                    authored.is_number() ? authored.get<double>() : rangedAt(target, i);
                if (inFieldRange(v, range, authored, err)) continue;
                if (!one) ctx.pointer += "/" + std::to_string(i);
                target = std::move(before);
                return false;
            }
            return true;
        };
        return *this;
    }

    // Two fields of a pair that must keep their order once both are read, a minimum below its
    // maximum (`equalAllowed`: or equal to it). When they do not, both go back to the type's
    // defaults and the load reports it.
    template <class M, class B>
    requires std::is_base_of_v<B, T> && std::is_arithmetic_v<M> TypeBuilder& ordered(
        std::string low, M B::*lowMember, std::string high, M B::*highMember,
        bool equalAllowed = false) {
        info_.checks.push_back(FieldCheck{
            low, high, [=](Component& c) -> std::string {
                B& b = static_cast<B&>(static_cast<T&>(c));
                const M lo = b.*lowMember, hi = b.*highMember;
                if (lo < hi || (equalAllowed && lo == hi)) return {};
                const T defaults{};
                b.*lowMember = static_cast<const B&>(defaults).*lowMember;
                b.*highMember = static_cast<const B&>(defaults).*highMember;
                return low + " (" + Json(lo).dump() + ") must be " +
                       (equalAllowed ? "at most " : "below ") + high + " (" + Json(hi).dump() + ")";
            }});
        return *this;
    }

    // One element of a vector member as a field of its own: the numbered members of a family
    // whose size is content (a level's next-level button, say). Reading it grows the vector to
    // hold the element; an element the vector does not hold yet reads back as a default value.
    template <class E, class B>
    requires std::is_base_of_v<B, T> TypeBuilder& element(std::string name,
                                                          std::vector<E> B::*member,
                                                          std::size_t index) {
        if (info_.field(name)) refuseSecondRegistration(info_, "field", name);
        info_.fields.push_back(FieldInfo{
            std::move(name),
            [member, index](Component& c, const Json& j, FieldContext& ctx, std::string& err) {
                std::vector<E>& v = static_cast<B&>(static_cast<T&>(c)).*member;
                if (v.size() <= index) v.resize(index + 1);
                return FieldCodec<E>::read(j, v[index], ctx, err);
            },
            [member, index](const Component& c) {
                const std::vector<E>& v = static_cast<const B&>(static_cast<const T&>(c)).*member;
                return FieldCodec<E>::write(index < v.size() ? v[index] : E{});
            }});
        return *this;
    }

    template <class B>
    requires std::is_base_of_v<B, T> TypeBuilder& op(std::string name, void (B::*fn)()) {
        return op(std::move(name),
                  std::function<void(T&)>([fn](T& c) { (static_cast<B&>(c).*fn)(); }));
    }

    // An operation that is not a member function of its own: one routine of a numbered family
    // called with its number ("LoadLVL3" loads level 3).
    TypeBuilder& op(std::string name, std::function<void(T&)> fn) {
        if (info_.op(name)) refuseSecondRegistration(info_, "operation", name);
        info_.ops.push_back(
            {std::move(name), [fn = std::move(fn)](Component& c) { fn(static_cast<T&>(c)); }});
        return *this;
    }

  private:
    TypeInfo& info_;
};

}  // namespace ts
