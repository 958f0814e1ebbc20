#pragma once
// The component types that scene and template files may name, with their field tables
// and operations. Each layer adds its types in one register function
// (registerPhysicsTypes, registerVehicleTypes...); nothing registers itself.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/fields.h"

namespace ts {

class TypeRegistry {
  public:
    template <class T>
    TypeInfo& add(std::string name) {
        static_assert(std::is_base_of_v<Component, T>);
        // A second type under one name would leave the first unreachable from every file.
        if (byName_.count(name)) refuseSecondType(name);
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->type = typeid(T);
        info->runsFrame = kOverridesOnFrame<T>;
        info->runsPhysicsStep = kOverridesOnPhysicsStep<T>;
        if constexpr (std::is_default_constructible_v<T>)
            info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        if constexpr (Describable<T>) {
            TypeBuilder<T> b(*info);
            T::describe(b);
        }
        TypeInfo& ref = *info;
        byType_[ref.type] = &ref;
        types_.push_back(std::move(info));
        byName_[ref.name] = &ref;
        return ref;
    }

    const TypeInfo* find(std::string_view name) const {
        auto it = byName_.find(std::string(name));
        return it == byName_.end() ? nullptr : it->second;
    }
    const TypeInfo* find(std::type_index type) const {
        auto it = byType_.find(type);
        return it == byType_.end() ? nullptr : it->second;
    }
    std::size_t size() const { return types_.size(); }

  private:
    [[noreturn]] static void refuseSecondType(const std::string& name) {
        std::fprintf(stderr, "the component type \"%s\" is registered twice\n", name.c_str());
        std::abort();
    }

    // Owns the entries; the maps hold plain pointers, which survive growth of this vector because
    // only the unique_ptrs move.
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, const TypeInfo*> byName_;
    std::unordered_map<std::type_index, const TypeInfo*> byType_;
};

}  // namespace ts
