/*
 * Reads and writes the field values that need more than a plain conversion: rotations, object
 * paths and template paths. A reader answers false with a reason in `err`, and applyFields adds
 * the file and the place. Object paths go through FieldContext::resolve, which searches the live
 * objects, so whatever a path names must be built before fields are read. The lookups in TypeInfo
 * serve both that reading and the check for names registered twice.
 */
#include "platform/fields.h"

#include <cstdio>
#include <cstdlib>

#include "core/vecmath.h"
#include "platform/engine.h"

namespace ts {

std::string jsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        default:
            return "something else";
    }
}

SceneObject* FieldContext::resolve(std::string_view path) const {
    if (root) {
        if (path == "." || path.empty()) return root;
        return root->find(path);
    }
    // Scene files: the first segment names a scene root.
    const auto slash = path.find('/');
    // Without a slash, substr(0, npos) gives the whole path, so "Canvas" is its own first segment.
    const auto first = path.substr(0, slash);
    for (auto& r : engine.roots()) {
        // Roots due for destruction are skipped. Several roots may share a name: for
        // "Canvas/Panel" the search moves on to the next "Canvas" when the first has no "Panel".
        if (r->name() != first || r->destroyRequested()) continue;
        if (slash == std::string_view::npos) return r.get();
        if (auto* o = r->find(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

bool FieldCodec<glm::quat>::read(const Json& j, glm::quat& v, FieldContext&, std::string& err) {
    if (j.is_array() && j.size() == 4) {
        float f[4];
        if (!readFloats<4>(j, f, err)) return false;
        // Files put w last, while glm's constructor takes it first. Normalizing lets authored
        // values be rounded or scaled: [0, 0, 0, 2] becomes no rotation.
        v = glm::normalize(glm::quat(f[3], f[0], f[1], f[2]));
        return true;
    }
    glm::vec3 e;
    if (!readFloats<3>(j, &e.x, err)) {
        // Replaces readFloats' message, which would mention only the three-number form.
        err = "expected Euler angles [x, y, z] in degrees or a quaternion [x, y, z, w]";
        return false;
    }
    v = quatFromEuler(e);
    return true;
}

Json FieldCodec<glm::quat>::write(const glm::quat& v) {
    // Written as angles even if read from a quaternion, so the output may differ in form from the
    // file.
    const glm::vec3 e = eulerFromQuat(v);
    return Json::array({e.x, e.y, e.z});
}

bool FieldCodec<Ref<SceneObject>>::read(const Json& j, Ref<SceneObject>& v, FieldContext& ctx,
                                        std::string& err) {
    if (j.is_null()) {
        v.reset();
        return true;
    }
    std::string path;
    if (j.is_string()) {
        path = j.get<std::string>();
    } else if (j.is_object() && j.contains("ref") && j["ref"].is_string()) {
        // A path may also be wrapped in an object: {"ref": "Wheels/FL"} reads the same as
        // "Wheels/FL".
        path = j["ref"].get<std::string>();
    } else {
        err = "expected an object path (string) or null, got " + jsonTypeName(j);
        return false;
    }
    SceneObject* o = ctx.resolve(path);
    if (!o) {
        err = "no object at path \"" + path + "\"";
        return false;
    }
    v.reset(o);
    return true;
}

Json FieldCodec<Ref<SceneObject>>::write(const Ref<SceneObject>& v) {
    return v ? Json(v->path()) : Json(nullptr);
}

bool FieldCodec<TemplateRef>::read(const Json& j, TemplateRef& v, FieldContext& ctx,
                                   std::string& err) {
    if (j.is_null()) {
        v.path.clear();
        return true;
    }
    if (!j.is_string()) {
        err = "expected a template path (string), got " + jsonTypeName(j);
        return false;
    }
    const std::string path = j.get<std::string>();
    // Checks only that the file exists; its content is not read here.
    if (!ctx.engine.resources().exists(path, ".json")) {
        err = "no template \"" + path + "\" in the assets folder";
        return false;
    }
    v.path = path;
    return true;
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
    // The pointer leads into the `fields` vector, so registering another field may invalidate it.
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

void refuseSecondRegistration(const TypeInfo& type, std::string_view kind, std::string_view name) {
    // A string_view need not end in a null character, hence the explicit lengths.
    std::fprintf(stderr, "%s: the %.*s \"%.*s\" is registered twice\n", type.name.c_str(),
                 static_cast<int>(kind.size()), kind.data(), static_cast<int>(name.size()),
                 name.data());
    std::abort();
}

const OpInfo* TypeInfo::op(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

}  // namespace ts
