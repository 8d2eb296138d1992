// Differential fuzzer: every InfInt operation checked against GMP.
//
// Input layout, chosen so that seed files can be written by hand:
//
//   <text A> '\n' <text B> '\n' <working form>
//
// A text is an optional '-' and body bytes, each read as the digit
// (byte - '0') mod 10, so that '0'..'9' stand for themselves.  "body*count"
// repeats the body `count` times (count read the same way, at most four
// digits), so that seeds of several hundred digits stay short.  Texts are cut
// at maxDigits digits (234 limbs), past the Karatsuba threshold (96 limbs,
// 112 with the AVX-512 products) and its unbalanced split (twice that).
//
// The working form is a flags byte (bit 0: nonNegative), four bytes of an int
// factor, then limbs as four-byte little-endian ints of any value (at most
// maxLimbs).  It is checked as an operand in its own right (every operation
// but the comparisons reads it as the value its fields denote) and through
// correct() with every combination of the two flags.
//
// A is also checked with its top limb cut off through `limbs` and then
// corrected, which leaves that limb in storage past the size of a value that
// has a note again (the short paths read notes).
//
// Independently of that layout, the whole input is also given to the text
// constructor as it is.
//
// Every pair's magnitudes also go straight to the products by transforms,
// which the operators take only for longer values.
//
// Any mismatch prints the operands and aborts.  std::cerr is captured, so the
// library's misuse messages can be checked word for word.
#include <bigint/InfInt.hpp>
#include "../bigint/tests/normal_form.hpp"
#include "Kernels.hpp"

#include <gmpxx.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t maxDigits = 2106;
constexpr std::size_t maxLimbs = 200;

// ---- Reporting -------------------------------------------------------------

std::ostringstream capturedErr;
std::string context;  // operands of the current check, for the report

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "\nMISMATCH: %s\n%s\n", what.c_str(), context.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string describe(const InfInt& v) {
    std::string out = "{nonNegative=";
    out += v.nonNegative ? "true" : "false";
    out += ", limbs=[";
    for (std::size_t i = 0; i < v.limbs.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(v.limbs[i]);
    }
    return out + "]}";
}

// ---- The oracle's view of an InfInt ----------------------------------------

// The value the fields denote: the sign of the flag times the sum of
// limb i * 10^(9 i), for limbs of any value.
mpz_class denoted(const InfInt& v, bool withFlag = true) {
    mpz_class z = 0;
    for (std::size_t i = v.limbs.size(); i-- > 0;) {
        z *= InfInt::limbBase;
        z += static_cast<long>(v.limbs[i]);
    }
    if (withFlag && !v.nonNegative) {
        z = -z;
    }
    return z;
}

// A result: normal form and the expected value.
void expectValue(const InfInt& got, const mpz_class& want, const std::string& what) {
    if (!inNormalForm(got)) {
        fail(what + ": not in normal form: " + describe(got));
    }
    if (denoted(got) != want) {
        fail(what + ": got " + denoted(got).get_str() + ", want " + want.get_str());
    }
}

void expectUnchanged(const InfInt& now, const InfInt& before, const std::string& what) {
    if (!sameStoredFields(now, before)) {
        fail(what + " changed an operand: " + describe(before) + " became " + describe(now));
    }
}

void expectMessage(const std::string& want, const std::string& what) {
    const std::string got = capturedErr.str();
    capturedErr.str("");
    if (got != want) {
        fail(what + ": std::cerr got \"" + got + "\", want \"" + want + "\"");
    }
}

// Truncating division, as InfInt divides.
mpz_class quotientOf(const mpz_class& a, const mpz_class& b) {
    mpz_class q;
    mpz_tdiv_q(q.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return q;
}

mpz_class remainderOf(const mpz_class& a, const mpz_class& b) {
    mpz_class r;
    mpz_tdiv_r(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return r;
}

// ---- Reading the input -----------------------------------------------------

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The bytes up to the next '\n' (or the end).
    std::string segment() {
        std::size_t end = pos_;
        while (end < size_ && data_[end] != '\n') {
            ++end;
        }
        std::string out(reinterpret_cast<const char*>(data_) + pos_, end - pos_);
        pos_ = end < size_ ? end + 1 : end;
        return out;
    }

    bool has(std::size_t n) const { return size_ - pos_ >= n; }

    std::uint8_t byte() { return data_[pos_++]; }

    int int32() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            bits |= std::uint32_t{data_[pos_++]} << (8 * i);
        }
        int value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

char digitOf(char byte) {
    return static_cast<char>('0' + static_cast<unsigned char>(byte - '0') % 10);
}

// An optional '-' and decimal digits, leading zeros and all.
std::string decimalText(const std::string& segment) {
    std::size_t pos = 0;
    std::string text;
    if (!segment.empty() && segment[0] == '-') {
        text = "-";
        pos = 1;
    }
    const std::size_t star = segment.find('*', pos);
    std::string body;
    for (std::size_t i = pos; i < std::min(star, segment.size()); ++i) {
        body += digitOf(segment[i]);
    }
    std::size_t count = 1;
    if (star != std::string::npos) {
        count = 0;
        for (std::size_t i = star + 1; i < segment.size() && i < star + 5; ++i) {
            count = count * 10 + static_cast<std::size_t>(digitOf(segment[i]) - '0');
        }
    }
    for (std::size_t k = 0; k < count && text.size() < maxDigits + 1; ++k) {
        text += body;
    }
    const std::size_t limit = maxDigits + (text.size() > 0 && text[0] == '-' ? 1 : 0);
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

// The value of "-"? digits*, with "" and "-" as zero.
mpz_class valueOfDecimal(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    mpz_class z = 0;
    if (!digits.empty()) {
        z.set_str(digits, 10);
    }
    return negative ? mpz_class(-z) : z;
}

// ---- Checks ----------------------------------------------------------------

std::vector<int> factorsWith(int fuzzed) {
    return {0, 1, -1, 2, -7, InfInt::limbMax, InfInt::limbBase, -InfInt::limbBase, INT_MAX, INT_MIN, fuzzed};
}

// Text: the constructor, toString, the stream operator.
void checkText(const std::string& text) {
    const mpz_class want = valueOfDecimal(text);
    const InfInt value(text);
    expectValue(value, want, "InfInt(\"" + text + "\")");
    const std::string canonical = want.get_str();
    if (value.toString() != canonical) {
        fail("toString of InfInt(\"" + text + "\") gave " + value.toString());
    }
    if (InfInt(canonical).toString() != canonical) {
        fail("round trip of " + canonical);
    }
    std::ostringstream stream;
    stream << value;
    if (stream.str() != canonical) {
        fail("operator<< gave " + stream.str());
    }
}

// Operations on one value, which may be a working form.
void checkSingle(const InfInt& x, const std::string& name) {
    const InfInt before(x);
    const mpz_class z = denoted(x);
    if (!sameStoredFields(before, x)) {
        fail("copy construction of " + name);
    }

    if (x.toString() != z.get_str()) {
        fail("toString of " + name + " gave " + x.toString());
    }

    InfInt stepped(x);
    const InfInt old = stepped++;
    expectUnchanged(old, x, name + "++ (returned value)");
    expectValue(stepped, z + 1, name + "++");

    const InfInt root = x.intSqrt();
    if (z > 0) {
        mpz_class r;
        mpz_sqrt(r.get_mpz_t(), z.get_mpz_t());
        expectValue(root, r, "intSqrt(" + name + ")");
        expectMessage("", "intSqrt(" + name + ")");
    } else {
        expectValue(root, 0, "intSqrt(" + name + ") of a non-positive value");
        expectMessage("intSqrt called for non-positive integer: " + z.get_str() + "\n", "intSqrt(" + name + ")");
    }

    InfInt moved(std::move(stepped));
    expectValue(moved, z + 1, "move construction from " + name + "++");
    InfInt assigned;
    assigned = x;
    expectUnchanged(assigned, x, "copy assignment of " + name);
    assigned = std::move(moved);
    expectValue(assigned, z + 1, "move assignment of " + name + "++");

    expectUnchanged(x, before, "the single-value checks on " + name);
}

// The products by transforms, which the operators take only from hundreds
// of limbs, on the magnitudes of the pair as they are: the one with 64-bit
// residues, and the IFMA one where the machine has it.
void checkTransforms(const InfInt& x, const InfInt& y, const mpz_class& product, const std::string& pair) {
    if (!inNormalForm(x) || !inNormalForm(y)) {
        return;
    }
    const std::vector<int> a(x.limbs);
    const std::vector<int> b(y.limbs);
    const bool ifma = bigint::kernels::avx512::transformAvailable();
    for (const bool vector : {false, true}) {
        if (vector && !ifma) {
            continue;
        }
        InfInt magnitude;
        std::vector<int> limbs(a.size() + b.size());
        (vector ? bigint::kernels::avx512::multiplyByTransform : bigint::kernels::multiplyByTransform)(
            limbs.data(), a.data(), a.size(), b.data(), b.size());
        magnitude.limbs = limbs;
        if (denoted(magnitude) != abs(product)) {
            fail(std::string(vector ? "IFMA" : "64-bit") + " transform of (" + pair + ")");
        }
    }
}

// Binary operations; x and y may be the same object and may be working forms.
void checkPair(const InfInt& x, const InfInt& y, const std::string& xName, const std::string& yName) {
    const InfInt xBefore(x);
    const InfInt yBefore(y);
    const mpz_class zx = denoted(x);
    const mpz_class zy = denoted(y);
    const std::string pair = xName + ", " + yName;

    if (inNormalForm(x) && inNormalForm(y)) {
        const int order = cmp(zx, zy);
        if ((x == y) != (order == 0) || (x != y) != (order != 0) || (x < y) != (order < 0) || (x <= y) != (order <= 0) ||
            (x > y) != (order > 0)) {
            fail("comparison of " + pair);
        }
    }

    expectValue(x + y, zx + zy, "+ (" + pair + ")");
    expectValue(x - y, zx - zy, "- (" + pair + ")");
    expectValue(x * y, zx * zy, "* (" + pair + ")");
    checkTransforms(x, y, zx * zy, pair);

    // Copies have no room to spare; with room for the result, values held
    // with notes are summed in place.
    for (const bool withRoom : {false, true}) {
        const std::string how = (withRoom ? " with room (" : " (") + pair + ")";
        InfInt sum(x);
        InfInt difference(x);
        if (withRoom) {
            const std::size_t room = std::max(x.limbs.size(), y.limbs.size()) + 1;
            sum.limbs.reserve(room);
            difference.limbs.reserve(room);
        }
        sum += y;
        expectValue(sum, zx + zy, "+=" + how);
        difference -= y;
        expectValue(difference, zx - zy, "-=" + how);
    }

    if (zy != 0) {
        expectValue(x / y, quotientOf(zx, zy), "/ (" + pair + ")");
        expectValue(x % y, remainderOf(zx, zy), "% (" + pair + ")");
        expectMessage("", "/ and % (" + pair + ")");
    } else {
        expectValue(x / y, 0, "/ by zero (" + pair + ")");
        expectMessage("Division by zero!\n", "/ by zero (" + pair + ")");
        expectValue(x % y, 0, "% by zero (" + pair + ")");
        expectMessage("Division by zero!\n", "% by zero (" + pair + ")");
    }

    expectUnchanged(x, xBefore, "a const operator on (" + pair + ")");
    expectUnchanged(y, yBefore, "a const operator on (" + pair + ")");
}

// The in-place operators with the right operand being the left one itself.
void checkSelf(const InfInt& x, const std::string& name) {
    const mpz_class z = denoted(x);
    InfInt doubled(x);
    const InfInt& doubledAlias = doubled;
    doubled += doubledAlias;
    expectValue(doubled, 2 * z, name + " += itself");
    InfInt cancelled(x);
    const InfInt& cancelledAlias = cancelled;
    cancelled -= cancelledAlias;
    expectValue(cancelled, 0, name + " -= itself");
    InfInt roomy(x);
    roomy.limbs.reserve(x.limbs.size() + 1);
    const InfInt& roomyAlias = roomy;
    roomy += roomyAlias;
    expectValue(roomy, 2 * z, name + " += itself with room");
    roomy -= roomyAlias;
    expectValue(roomy, 0, name + " -= itself with room");
    InfInt copy(x);
    expectValue(copy * copy, z * z, name + " * itself");
    expectValue(copy + copy, 2 * z, name + " + itself");
}

void checkFactors(const InfInt& x, const std::string& name, int fuzzed) {
    const InfInt before(x);
    const mpz_class z = denoted(x);
    for (const int factor : factorsWith(fuzzed)) {
        const std::string what = name + " * " + std::to_string(factor);
        expectValue(x * factor, z * static_cast<long>(factor), what);
        InfInt product(x);
        product *= factor;
        expectValue(product, z * static_cast<long>(factor), "*= for " + what);
    }
    expectUnchanged(x, before, "* int on " + name);
}

void checkInt(int value) {
    expectValue(InfInt(value), static_cast<long>(value), "InfInt(" + std::to_string(value) + ")");
    InfInt assigned(std::string("123456789123456789123456789123456789123456789"));
    assigned = value;
    expectValue(assigned, static_cast<long>(value), "operator=(" + std::to_string(value) + ")");
}

// correct() on a working form, with every combination of the flags.
void checkCorrect(const InfInt& work) {
    for (const bool trimOnly : {false, true}) {
        for (const bool signValid : {false, true}) {
            InfInt fixed(work);
            fixed.correct(trimOnly, signValid);
            const std::string what = std::string("correct(") + (trimOnly ? "true" : "false") + ", " +
                                     (signValid ? "true" : "false") + ") of " + describe(work);
            if (trimOnly) {
                std::vector<int> want(work.limbs);
                while (want.size() > 1 && want.back() == 0) {
                    want.pop_back();
                }
                if (want.empty()) {
                    want.push_back(0);
                }
                if (std::vector<int>(fixed.limbs) != want || fixed.nonNegative != work.nonNegative) {
                    fail(what + " gave " + describe(fixed));
                }
                continue;
            }
            const mpz_class want = denoted(work, signValid);
            // With signValid a zero of several limbs may keep its flag.
            InfInt flagFixed(fixed);
            if (signValid && want == 0 && work.limbs.size() > 1 && !work.nonNegative && !fixed.nonNegative) {
                flagFixed.nonNegative = true;
            }
            expectValue(flagFixed, want, what + " gave " + describe(fixed));
        }
    }
}

// Raw bytes as text: always normal form; the plain decimal texts exactly.
void checkRawText(const std::string& raw) {
    const InfInt value(raw);
    if (!inNormalForm(value)) {
        fail("InfInt of raw bytes is not in normal form: " + describe(value));
    }
    if (raw.empty() || raw == "-" || isSignedDecimal(raw)) {
        expectValue(value, valueOfDecimal(raw), "InfInt of raw decimal text");
    }
    if (value.toString() != denoted(value).get_str()) {
        fail("toString of InfInt of raw bytes");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::cerr.rdbuf(capturedErr.rdbuf());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    capturedErr.str("");
    const std::string raw(reinterpret_cast<const char*>(data), size);
    context = "input of " + std::to_string(size) + " bytes";
    checkRawText(raw);

    Reader reader(data, size);
    const std::string textA = decimalText(reader.segment());
    const std::string textB = decimalText(reader.segment());
    context = "A = \"" + textA + "\"\nB = \"" + textB + "\"";
    checkText(textA);
    checkText(textB);

    InfInt work;
    work.limbs.clear();
    int fuzzedFactor = 3;
    if (reader.has(1)) {
        work.nonNegative = (reader.byte() & 1) != 0;
    }
    if (reader.has(4)) {
        fuzzedFactor = reader.int32();
    }
    while (reader.has(4) && work.limbs.size() < maxLimbs) {
        work.limbs.push_back(reader.int32());
    }
    context += "\nW = " + describe(work) + "\nfactor = " + std::to_string(fuzzedFactor);

    checkInt(fuzzedFactor);
    checkCorrect(work);

    const InfInt a(textA);
    const InfInt b(textB);
    InfInt cut(a);  // see the top of this file
    if (cut.limbs.size() > 1) {
        cut.limbs.pop_back();
        cut.correct(false, true);
    }
    const std::pair<const InfInt*, std::string> values[] = {{&a, "A"}, {&b, "B"}, {&work, "W"}, {&cut, "A cut"}};
    for (const auto& [value, name] : values) {
        checkSingle(*value, name);
        checkSelf(*value, name);
        checkFactors(*value, name, fuzzedFactor);
    }
    checkPair(a, b, "A", "B");
    checkPair(b, a, "B", "A");
    checkPair(a, a, "A", "A");
    checkPair(a, work, "A", "W");
    checkPair(work, b, "W", "B");
    checkPair(work, work, "W", "W");
    checkPair(cut, b, "A cut", "B");
    checkPair(b, cut, "B", "A cut");
    expectMessage("", "the checks of this input");
    return 0;
}
