#pragma once

#include <glib-object.h>
#include <utility>

// Owns one reference to a GObject (GMime objects included), so that every
// path out of a function, exceptions too, gives the reference back.
template <typename T> class GObjectRef {
public:
    GObjectRef() = default;
    GObjectRef(const GObjectRef& other) : m_object(other.m_object) {
        if (m_object)
            g_object_ref(m_object);
    }
    GObjectRef(GObjectRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectRef& operator=(GObjectRef other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~GObjectRef() {
        if (m_object)
            g_object_unref(m_object);
    }

    // Takes over the reference that a GMime constructor or parser returned.
    static GObjectRef adopt(T* object) {
        GObjectRef ref;
        ref.m_object = object;
        return ref;
    }
    // Adds a reference of our own to an object that someone else owns.
    static GObjectRef share(T* object) {
        if (object)
            g_object_ref(object);
        return adopt(object);
    }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
