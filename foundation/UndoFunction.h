#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

// The restore function of an undo action: a move-only callable taking and returning nothing.
//
// Undo history holds one of these per recorded setter, millions in a long session, so a callable
// of up to kInlineSize bytes (an object pointer and a copied std::string, say) lives inside the
// function object instead of in a heap block of its own. Larger callables go to the heap.
class UndoFunction {
public:
    static constexpr std::size_t kInlineSize = 40;

    UndoFunction() noexcept = default;

    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, UndoFunction> && std::is_invocable_r_v<void, D&>>>
    UndoFunction(F&& function)
    {  // NOLINT(google-explicit-constructor): lambdas convert implicitly
        if constexpr (kStoredInline<D>) {
            ::new (static_cast<void*>(storage)) D(std::forward<F>(function));
            ops = &kInlineOps<D>;
        } else {
            D* heap = new D(std::forward<F>(function));
            ::new (static_cast<void*>(storage)) D*(heap);
            ops = &kHeapOps<D>;
        }
    }

    UndoFunction(UndoFunction&& other) noexcept : ops(other.ops)
    {
        if (ops) {
            ops->relocate(storage, other.storage);
            other.ops = nullptr;
        }
    }

    UndoFunction& operator=(UndoFunction&& other) noexcept
    {
        if (this != &other) {
            Reset();
            if (other.ops) {
                other.ops->relocate(storage, other.storage);
                ops = other.ops;
                other.ops = nullptr;
            }
        }
        return *this;
    }

    UndoFunction(const UndoFunction&) = delete;
    UndoFunction& operator=(const UndoFunction&) = delete;

    ~UndoFunction() { Reset(); }

    explicit operator bool() const noexcept { return ops != nullptr; }

    // Calling an empty function does nothing.
    void operator()()
    {
        if (ops)
            ops->invoke(storage);
    }

private:
    struct Ops {
        void (*invoke)(void* storage);
        void (*relocate)(void* to, void* from) noexcept;  // move-constructs into `to`, destroys `from`
        void (*destroy)(void* storage) noexcept;
    };

    template <class D>
    static constexpr bool kStoredInline = sizeof(D) <= kInlineSize &&
                                          alignof(D) <= alignof(void*) && std::is_nothrow_move_constructible_v<D>;

    template <class D>
    static constexpr Ops kInlineOps = {
        [](void* s) { (*std::launder(static_cast<D*>(s)))(); },
        [](void* to, void* from) noexcept {
            D* source = std::launder(static_cast<D*>(from));
            ::new (to) D(std::move(*source));
            source->~D();
        },
        [](void* s) noexcept { std::launder(static_cast<D*>(s))->~D(); },
    };

    template <class D>
    static constexpr Ops kHeapOps = {
        [](void* s) { (**std::launder(static_cast<D**>(s)))(); },
        [](void* to, void* from) noexcept { ::new (to) D*(*std::launder(static_cast<D**>(from))); },
        [](void* s) noexcept { delete *std::launder(static_cast<D**>(s)); },
    };

    void Reset() noexcept
    {
        if (ops) {
            const Ops* current = ops;
            ops = nullptr;
            current->destroy(storage);
        }
    }

    alignas(void*) unsigned char storage[kInlineSize];
    const Ops* ops = nullptr;
};
