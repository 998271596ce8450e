#pragma once
// What a waiting call hands its completion step when the work function threw:
// a reply whose basic part says so, an unexpected for std::expected, a list
// holding one such reply, or a default value for anything else.
#include <QList>
#include <QString>

#include <concepts>
#include <expected>
#include <string>
#include <type_traits>

namespace WaitFailure {

// Logs that a waiting call's work or completion step threw.
void Log(const char* step, const char* what);

template <class T>
struct IsList : std::false_type {
};
template <class E>
struct IsList<QList<E>> : std::true_type {
};

template <class T>
struct IsExpected : std::false_type {
};
template <class V, class E>
struct IsExpected<std::expected<V, E>> : std::true_type {
};

template <class T>
T Of(const QString& text)
{
    if constexpr (requires(T t) { t.mutable_basic()->set_msg(std::string()); }) {
        T reply;
        reply.mutable_basic()->set_ok(false);
        reply.mutable_basic()->set_msg(text.toUtf8().toStdString());
        return reply;
    } else if constexpr (IsExpected<T>::value) {
        using Error = typename T::error_type;
        if constexpr (std::is_same_v<Error, QString>)
            return std::unexpected(text);
        else if constexpr (std::is_constructible_v<Error, std::string>)
            return std::unexpected(Error(text.toUtf8().toStdString()));
        else
            return std::unexpected(Error{});
    } else if constexpr (IsList<T>::value) {
        using Element = typename T::value_type;
        if constexpr (requires(Element e) { e.mutable_basic(); })
            return T{Of<Element>(text)};
        else
            return T{};
    } else {
        return T{};
    }
}

} // namespace WaitFailure
