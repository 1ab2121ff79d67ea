// Helpers for building code from the selector table's parameter and argument lists.
#pragma once

#define HOSTLIB_EXPAND(...) __VA_ARGS__
#define HOSTLIB_DROP1_(first, ...) __VA_ARGS__
// Parenthesised lists, with macros such as KOVA_TI expanded before the split.
#define HOSTLIB_DROP1(...) HOSTLIB_EXPAND(HOSTLIB_DROP1_(__VA_ARGS__))
#define HOSTLIB_UNPAREN(...) __VA_ARGS__
// A parenthesised argument list with a comma in front, or nothing for an empty list.
#define HOSTLIB_COMMA_ARGS_(...) __VA_OPT__(, ) __VA_ARGS__
#define HOSTLIB_COMMA_ARGS(...) HOSTLIB_COMMA_ARGS_(__VA_ARGS__)
