// Reading a runtime message as one of a screen's own message types. The
// runtime hands every screen the same `Msg` (any value); a screen that keeps
// its messages in a `std::variant` converts once with `As` and then visits,
// so the compiler names an alternative that no handler takes.
#pragma once

#include <any>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>

#include "runtime/program.hpp"

namespace dovrel::runtime {

/// A visitor made of lambdas, one per alternative:
/// `std::visit(Overloaded{[](const KeyMsg&) {...}, [](const PasteMsg&) {...}}, v)`.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

namespace detail {

template <class Variant, std::size_t... Index>
std::optional<Variant> AsAlternative(const Msg& msg, std::index_sequence<Index...> /*indices*/) {
  std::optional<Variant> out;
  const auto try_one = [&]<std::size_t I>(std::integral_constant<std::size_t, I> /*index*/) {
    const auto* value = std::any_cast<std::variant_alternative_t<I, Variant>>(&msg);
    if (value != nullptr) out.emplace(std::in_place_index<I>, *value);
    return value != nullptr;
  };
  (try_one(std::integral_constant<std::size_t, Index>{}) || ...);
  return out;
}

}  // namespace detail

/// `msg` as the alternative of `Variant` whose type it holds (a copy);
/// nullopt when it holds none of them or nothing at all.
template <class Variant>
std::optional<Variant> As(const Msg& msg) {
  return detail::AsAlternative<Variant>(msg, std::make_index_sequence<std::variant_size_v<Variant>>{});
}

}  // namespace dovrel::runtime
