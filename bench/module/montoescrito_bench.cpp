// MontoEnLetras against ICU's rule-based spell-out for Spanish over the same million
// amounts, in the same run. The currency words are loaded once beforehand, so this
// times the conversion alone, not the company query. The two write different words, so what
// is checked before the ratios is that each side wrote a text for every amount. Prints the ratios.
#include "module/core/AmountWords.h"
#include "module/core/UMontoEscrito.h"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Amounts of every size from cents to hundreds of billions, with and without cents,
// a few negative and a few zero.
std::vector<double> amounts(std::size_t n)
{
    std::mt19937_64 rng(20260301);
    std::uniform_int_distribution<int> digits(1, 15);
    std::uniform_int_distribution<int> cents(0, 99);
    std::uniform_int_distribution<int> kind(0, 19);
    std::vector<double> v;
    v.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int d = std::min(digits(rng), 12);
        const double whole = std::floor(std::uniform_real_distribution<double>(0, std::pow(10.0, d))(rng));
        const int k = kind(rng);
        double x = k < 10 ? whole + cents(rng) / 100.0 : whole;
        if (k == 18)
            x = -x;
        if (k == 19 && i % 7 == 0)
            x = 0;
        v.push_back(x);
    }
    return v;
}

using Clock = std::chrono::steady_clock;

// Keeps the best of several runs; the three conversions take turns, so a busy machine
// slows them alike.
template <typename F> void timeRun(double& best, F&& f)
{
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const int runs = 5;
    const std::vector<double> xs = amounts(n);
    const vgn::module::AmountWords textos = vgn::module::AmountWords::porDefecto();

    UErrorCode status = U_ZERO_ERROR;
    icu::RuleBasedNumberFormat rbnf(icu::URBNF_SPELLOUT, icu::Locale("es"), status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "ICU spell-out for \"es\" is not available: %s\n", u_errorName(status));
        return 1;
    }

    std::size_t ours = 0, icuDouble = 0, icuParts = 0;
    std::size_t oursWritten = 0, icuDoubleWritten = 0, icuPartsWritten = 0; // amounts given a text
    double tOurs = 1e300, tIcuDouble = 1e300, tIcuParts = 1e300;
    for (int run = 0; run < runs; ++run) {
        timeRun(tOurs, [&] {
            ours = oursWritten = 0;
            for (double x : xs) {
                const auto size =
                    static_cast<std::size_t>(vgn::module::MontoEnLetras(textos, false, x).size());
                ours += size;
                oursWritten += size > 0 ? 1 : 0;
            }
        });
        // ICU on the amount as a real: it spells the fraction digit by digit.
        timeRun(tIcuDouble, [&] {
            icuDouble = icuDoubleWritten = 0;
            icu::UnicodeString s;
            for (double x : xs) {
                s.remove();
                rbnf.format(x, s);
                icuDouble += static_cast<std::size_t>(s.length());
                icuDoubleWritten += s.length() > 0 ? 1 : 0;
            }
        });
        // ICU on the whole part and on the cents as two whole numbers: the same work as
        // writing an amount with its cents in words.
        timeRun(tIcuParts, [&] {
            icuParts = icuPartsWritten = 0;
            icu::UnicodeString s;
            for (double x : xs) {
                const double a = std::fabs(x);
                const auto whole = static_cast<int64_t>(a);
                const auto cents =
                    static_cast<int64_t>(std::nearbyint((a - static_cast<double>(whole)) * 100));
                s.remove();
                rbnf.format(whole, s);
                if (cents > 0) {
                    icu::FieldPosition pos;
                    rbnf.format(cents, s, pos, status);
                }
                icuParts += static_cast<std::size_t>(s.length());
                icuPartsWritten += s.length() > 0 ? 1 : 0;
            }
        });
    }

    if (U_FAILURE(status)) {
        std::fprintf(stderr, "bench_montoescrito: ICU could not spell the cents: %s\n", u_errorName(status));
        return 1;
    }
    if (oursWritten != n || icuDoubleWritten != n || icuPartsWritten != n) {
        std::fprintf(stderr,
                     "bench_montoescrito: not the same work, no ratio: amounts given a text differ: %zu "
                     "MontoEnLetras, "
                     "%zu ICU real, %zu ICU whole + cents, of %zu\n",
                     oursWritten, icuDoubleWritten, icuPartsWritten, n);
        return 1;
    }
    std::printf("amounts: %zu, best of %d runs\n", n, runs);
    std::printf("MontoEnLetras (words loaded)      %8.3f s  %7.1f ns/amount  (%zu chars)\n", tOurs,
                tOurs * 1e9 / n, ours);
    std::printf("ICU spell-out es, real            %8.3f s  %7.1f ns/amount  (%zu chars)\n", tIcuDouble,
                tIcuDouble * 1e9 / n, icuDouble);
    std::printf("ICU spell-out es, whole + cents   %8.3f s  %7.1f ns/amount  (%zu chars)\n", tIcuParts,
                tIcuParts * 1e9 / n, icuParts);
    std::printf("ratio vs ICU real:           %.1fx faster (target: >= 12x)\n", tIcuDouble / tOurs);
    std::printf("ratio vs ICU whole + cents:  %.1fx faster (target: >= 5x)\n", tIcuParts / tOurs);
    return 0;
}
