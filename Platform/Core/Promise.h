#pragma once

#include "Platform/Core/Dispatch.h"
#include "Platform/Core/Error.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace pt {

template <typename T>
class Promise;

namespace detail {

template <typename T>
using PromiseValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// The continuations a state keeps do not own it: each is handed to the main thread together
// with a reference to the state, so a promise nobody can settle any more (its resolvers gone,
// or the hop that would have settled it dropped as the application ends) is freed with its
// continuations instead of keeping itself alive.
template <typename T>
struct PromiseState : std::enable_shared_from_this<PromiseState<T>>
{
    enum class Status { Pending, Fulfilled, Rejected };

    std::mutex mutex; // guards everything below; any thread settles, the main thread reads
    Status status = Status::Pending;
    std::optional<PromiseValue<T>> value;
    std::optional<Error> error;
    std::vector<Block> callbacks;

    void settle(Status outcome, std::optional<PromiseValue<T>> v, std::optional<Error> e)
    {
        std::vector<Block> ready;
        {
            std::lock_guard lock(mutex);
            if (status != Status::Pending)
                return; // the first outcome wins
            status = outcome;
            value = std::move(v);
            error = std::move(e);
            ready.swap(callbacks);
        }
        for (auto &cb : ready)
            runOnMain(std::move(cb));
    }

    void whenSettled(Block cb)
    {
        {
            std::lock_guard lock(mutex);
            if (status == Status::Pending) {
                callbacks.push_back(std::move(cb));
                return;
            }
        }
        runOnMain(std::move(cb));
    }

private:
    void runOnMain(Block cb)
    {
        Dispatch::main([self = this->shared_from_this(), cb = std::move(cb)]() mutable { cb(); });
    }
};

template <typename T, typename F, bool = std::is_void_v<T>>
struct ChainResult
{
    using type = std::invoke_result_t<F &, PromiseValue<T> &>;
};
template <typename T, typename F>
struct ChainResult<T, F, true>
{
    using type = std::invoke_result_t<F &>;
};

} // namespace detail

// Fulfils a promise; callable from any thread, only the first outcome counts.
template <typename T>
class PromiseFulfil
{
public:
    using Value = detail::PromiseValue<T>;
    explicit PromiseFulfil(std::shared_ptr<detail::PromiseState<T>> s) : m_state(std::move(s)) {}
    void operator()(Value v) const requires(!std::is_void_v<T>)
    {
        m_state->settle(detail::PromiseState<T>::Status::Fulfilled, std::move(v), std::nullopt);
    }
    void operator()() const requires std::is_void_v<T>
    {
        m_state->settle(detail::PromiseState<T>::Status::Fulfilled, Value{}, std::nullopt);
    }

private:
    std::shared_ptr<detail::PromiseState<T>> m_state;
};

// Rejects a promise, with an error or with nothing.
template <typename T>
class PromiseReject
{
public:
    explicit PromiseReject(std::shared_ptr<detail::PromiseState<T>> s) : m_state(std::move(s)) {}
    void operator()(std::optional<Error> error = std::nullopt) const
    {
        m_state->settle(detail::PromiseState<T>::Status::Rejected, std::nullopt, std::move(error));
    }

private:
    std::shared_ptr<detail::PromiseState<T>> m_state;
};

// A promise whose body runs at once on the creating thread and whose continuations
// (then, catchError, finally) always run later on the main thread. Copies share one
// outcome. Continuations attached to the same promise run in the order attached.
template <typename T = void>
class Promise
{
public:
    using ValueType = T;
    using Value = detail::PromiseValue<T>;
    using Fulfil = PromiseFulfil<T>;
    using Reject = PromiseReject<T>;
    using Status = typename detail::PromiseState<T>::Status;

    // Constrained to bodies, so that copying a Promise never picks this constructor.
    template <typename Body>
        requires std::is_invocable_v<Body &, PromiseFulfil<T>, PromiseReject<T>>
    explicit Promise(Body &&body) : m_state(std::make_shared<detail::PromiseState<T>>())
    {
        body(Fulfil(m_state), Reject(m_state));
    }

    static Promise fulfilled(Value v = Value{})
    {
        return Promise([&v](Fulfil f, Reject) {
            if constexpr (std::is_void_v<T>)
                f();
            else
                f(std::move(v));
        });
    }
    static Promise rejected(std::optional<Error> e = std::nullopt)
    {
        return Promise([&e](Fulfil, Reject r) { r(std::move(e)); });
    }

    // A pending promise with its resolvers, for code that settles it later.
    struct Deferred;
    static Deferred pending();

    template <typename F>
    Promise then(F onFulfilled) const
    {
        auto *s = m_state.get();
        m_state->whenSettled([s, f = std::move(onFulfilled)]() mutable {
            if (s->status != Status::Fulfilled)
                return;
            if constexpr (std::is_invocable_v<F &>)
                f();
            else
                f(*s->value);
        });
        return *this;
    }

    template <typename F>
    Promise catchError(F onRejected) const
    {
        auto *s = m_state.get();
        m_state->whenSettled([s, f = std::move(onRejected)]() mutable {
            if (s->status != Status::Rejected)
                return;
            if constexpr (std::is_invocable_v<F &>)
                f();
            else
                f(s->error);
        });
        return *this;
    }

    template <typename F>
    Promise finally(F onSettled) const
    {
        m_state->whenSettled(std::move(onSettled));
        return *this;
    }

    // Chains an asynchronous step: f receives the value and returns the next promise;
    // a rejection passes through to the result unchanged.
    template <typename F>
    auto chain(F f) const
    {
        using Next = typename detail::ChainResult<T, F>::type;
        auto s = m_state;
        return Next([s, f = std::move(f)](typename Next::Fulfil ful, typename Next::Reject rej) mutable {
            s->whenSettled([s = s.get(), f = std::move(f), ful, rej]() mutable {
                if (s->status == Status::Rejected) {
                    rej(s->error);
                    return;
                }
                Next next = [&] {
                    if constexpr (std::is_void_v<T>)
                        return f();
                    else
                        return f(*s->value);
                }();
                if constexpr (std::is_void_v<typename Next::ValueType>)
                    next.then([ful] { ful(); });
                else
                    next.then([ful](const typename Next::Value &v) { ful(v); });
                next.catchError([rej](const std::optional<Error> &e) { rej(e); });
            });
        });
    }

    Status status() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->status;
    }
    bool isPending() const { return status() == Status::Pending; }
    bool isFulfilled() const { return status() == Status::Fulfilled; }
    bool isRejected() const { return status() == Status::Rejected; }
    std::optional<Value> value() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->value;
    }
    std::optional<Error> error() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->error;
    }

private:
    explicit Promise(std::shared_ptr<detail::PromiseState<T>> s) : m_state(std::move(s)) {}

    std::shared_ptr<detail::PromiseState<T>> m_state;
};

template <typename T>
struct Promise<T>::Deferred
{
    Promise promise;
    Fulfil fulfil;
    Reject reject;
};

template <typename T>
typename Promise<T>::Deferred Promise<T>::pending()
{
    auto state = std::make_shared<detail::PromiseState<T>>();
    return Deferred{Promise(state), Fulfil(state), Reject(state)};
}

} // namespace pt
