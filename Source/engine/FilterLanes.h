#pragma once

#include <array>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

/** Four lanes of floats in one register, for filters that run several channels side by side: each operation rounds
    every lane exactly as the scalar operation would, so the lanes give the bits of scalar code. */
#if defined (__SSE2__) || defined (_M_X64)
struct FilterLanes
{
    __m128 v;

    static FilterLanes load (const std::array<float, 4>& lanes) noexcept { return { _mm_load_ps (lanes.data()) }; }
    static FilterLanes fill (float x) noexcept { return { _mm_set1_ps (x) }; }
    static FilterLanes pair (float a, float b) noexcept { return { _mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b)) }; }

    void store (std::array<float, 4>& lanes) const noexcept { _mm_store_ps (lanes.data(), v); }
    float first() const noexcept { return _mm_cvtss_f32 (v); }
    float second() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    /** Lanes 0 and 1 of low, then lanes 0 and 1 of high. */
    static FilterLanes join (FilterLanes low, FilterLanes high) noexcept { return { _mm_movelh_ps (low.v, high.v) }; }
    /** Lanes 0 and 1 of low, then lanes 2 and 3 of high. */
    static FilterLanes splice (FilterLanes low, FilterLanes high) noexcept
    {
        return { _mm_shuffle_ps (low.v, high.v, _MM_SHUFFLE (3, 2, 1, 0)) };
    }
    /** Lanes 2 and 3 in lanes 0 and 1 (and kept in 2 and 3). */
    FilterLanes upperHalf() const noexcept { return { _mm_movehl_ps (v, v) }; }

    friend FilterLanes operator+ (FilterLanes a, FilterLanes b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend FilterLanes operator- (FilterLanes a, FilterLanes b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend FilterLanes operator* (FilterLanes a, FilterLanes b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
};
#else
struct FilterLanes
{
    std::array<float, 4> v;

    static FilterLanes load (const std::array<float, 4>& lanes) noexcept { return { lanes }; }
    static FilterLanes fill (float x) noexcept { return { { x, x, x, x } }; }
    static FilterLanes pair (float a, float b) noexcept { return { { a, b, 0.0f, 0.0f } }; }

    void store (std::array<float, 4>& lanes) const noexcept { lanes = v; }
    float first() const noexcept { return v[0]; }
    float second() const noexcept { return v[1]; }

    static FilterLanes join (FilterLanes low, FilterLanes high) noexcept { return { { low.v[0], low.v[1], high.v[0], high.v[1] } }; }
    static FilterLanes splice (FilterLanes low, FilterLanes high) noexcept { return { { low.v[0], low.v[1], high.v[2], high.v[3] } }; }
    FilterLanes upperHalf() const noexcept { return { { v[2], v[3], v[2], v[3] } }; }

    template <typename Op>
    static FilterLanes zip (FilterLanes a, FilterLanes b, Op op) noexcept
    {
        return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
    }

    friend FilterLanes operator+ (FilterLanes a, FilterLanes b) noexcept { return zip (a, b, [] (float x, float y) { return x + y; }); }
    friend FilterLanes operator- (FilterLanes a, FilterLanes b) noexcept { return zip (a, b, [] (float x, float y) { return x - y; }); }
    friend FilterLanes operator* (FilterLanes a, FilterLanes b) noexcept { return zip (a, b, [] (float x, float y) { return x * y; }); }
};
#endif
