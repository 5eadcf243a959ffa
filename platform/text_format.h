#pragma once
#include <cstddef>
#include <initializer_list>

// Language texts are never format strings. text_format substitutes the conversions the caller
// expects, in order, and prints everything else literally, so a hostile or mistranslated text
// can change nothing but its own wording.

struct text_arg {
    enum class kind { integer, real, text };

    kind type;
    long long integer_value = 0;
    double real_value = 0;
    const char* text_value = nullptr;

    text_arg(int v) : type(kind::integer), integer_value(v) {}
    text_arg(long v) : type(kind::integer), integer_value(v) {}
    text_arg(long long v) : type(kind::integer), integer_value(v) {}
    text_arg(unsigned v) : type(kind::integer), integer_value(v) {}
    text_arg(unsigned long v) : type(kind::integer), integer_value(static_cast<long long>(v)) {}
    text_arg(double v) : type(kind::real), real_value(v) {}
    text_arg(const char* v) : type(kind::text), text_value(v) {}
};

// Writes the formatted text into dst (at most size - 1 bytes, whole UTF-8 characters, always
// terminated when size > 0) and returns its length.
//
// A conversion is substituted only when it is well formed (flags "-+ 0#", a width and a
// precision of at most two digits each, the length modifiers h, l, ll) and the next unused
// argument has its kind: d i u x X o c take an integer, s a text, f e g E G a real. "%%" prints
// one "%". Anything else, and every conversion once the arguments are used up, is copied as it
// stands. A null text argument prints as nothing.
size_t text_format(char* dst, size_t size, const char* pattern, std::initializer_list<text_arg> args);
