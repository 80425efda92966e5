#include "core/schematic/FilterNetlist.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace pw {

namespace {

// Builds a netlist node by node and part by part.
class NetlistBuilder {
  public:
    explicit NetlistBuilder(std::string drawing) {
        n_.drawing = std::move(drawing);
        n_.nodes.push_back("0");
        n_.ud = Node("Ud");
        n_.uf = Node("Uf");
    }
    int Node(const std::string& name) {
        const int i = NodeIndex(n_, name);
        if (i >= 0)
            return i;
        n_.nodes.push_back(name);
        return static_cast<int>(n_.nodes.size()) - 1;
    }
    void R(const char* name, const std::string& a, const std::string& b, double v) {
        n_.elements.push_back({NetElementKind::Resistor, name, Node(a), Node(b), 0, 0, v});
    }
    void C(const char* name, const std::string& a, const std::string& b, double v) {
        n_.elements.push_back({NetElementKind::Capacitor, name, Node(a), Node(b), 0, 0, v});
    }
    void OpAmp(const char* name, const std::string& out, const std::string& plus,
               const std::string& minus) {
        n_.elements.push_back(
            {NetElementKind::OpAmp, name, Node(out), 0, Node(plus), Node(minus), kOpAmpGain});
    }
    FilterNetlist Take() { return std::move(n_); }

  private:
    FilterNetlist n_;
};

// Dense complex Gaussian elimination with partial pivoting; the systems have at most a dozen
// unknowns. False when a pivot vanishes.
bool SolveInPlace(std::vector<std::complex<double>>& a, std::vector<std::complex<double>>& rhs,
                  std::size_t n) {
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t best = col;
        for (std::size_t r = col + 1; r < n; ++r) {
            if (std::abs(a[r * n + col]) > std::abs(a[best * n + col]))
                best = r;
        }
        if (!(std::abs(a[best * n + col]) > 0.0))
            return false;
        if (best != col) {
            for (std::size_t k = 0; k < n; ++k)
                std::swap(a[col * n + k], a[best * n + k]);
            std::swap(rhs[col], rhs[best]);
        }
        const std::complex<double> pivot = a[col * n + col];
        for (std::size_t r = col + 1; r < n; ++r) {
            const std::complex<double> f = a[r * n + col] / pivot;
            if (f == 0.0)
                continue;
            for (std::size_t k = col; k < n; ++k)
                a[r * n + k] -= f * a[col * n + k];
            rhs[r] -= f * rhs[col];
        }
    }
    for (std::size_t i = n; i-- > 0;) {
        std::complex<double> sum = rhs[i];
        for (std::size_t k = i + 1; k < n; ++k)
            sum -= a[i * n + k] * rhs[k];
        rhs[i] = sum / a[i * n + i];
    }
    return true;
}

}  // namespace

std::optional<BuiltParts> BuiltPartsOf(const ComponentsResult& r, float c1, float c4) {
    if (UnbuildableComponentsMessage(r))
        return std::nullopt;
    BuiltParts p;
    p.C1 = c1;
    p.C4 = c4;
    for (const ComponentValue& v : r.values) {
        const std::optional<float> part = RoundE24(v.value);
        if (!part)
            return std::nullopt;
        const double x = *part;
        switch (v.field) {
            case ComponentField::R1:
                p.R1 = x;
                break;
            case ComponentField::R2:
                p.R2 = x;
                break;
            case ComponentField::R4:
                p.R4 = x;
                break;
            case ComponentField::R5:
                p.R5 = x;
                break;
            case ComponentField::C2:
                p.C2 = x;
                break;
            case ComponentField::C3:
                p.C3 = x;
                break;
            case ComponentField::C5:
                p.C5 = x;
                break;
        }
    }
    return p;
}

LoopFilterType DrawnFilterType(const LoopConfig& c) {
    // The second section follows an active first section only: orders 4 and 5 are drawn as the
    // active PI filter unless the active lead-lag is chosen.
    if ((c.order == 4 || c.order == 5) && c.filter != LoopFilterType::ActiveLL)
        return LoopFilterType::ActivePI;
    return c.filter;
}

int NodeIndex(const FilterNetlist& n, const std::string& name) {
    for (std::size_t i = 0; i < n.nodes.size(); ++i) {
        if (n.nodes[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<FilterNetlist> BuildFilterNetlist(const LoopConfig& c, const BuiltParts& p) {
    const SchematicLayout layout = SchematicFor(c);
    if (c.category == LoopCategory::ADPLL || layout.drawingFile == nullptr)
        return std::nullopt;
    std::string drawing = layout.drawingFile;
    drawing = drawing.substr(0, drawing.size() - std::strlen(".wmf"));
    NetlistBuilder b(drawing);
    const bool secondSection = layout.section2;
    // The first section's output: Uf itself, or the Sallen-Key section's input.
    const std::string out1 = secondSection ? "Out1" : "Uf";
    const bool secondOrder = c.order == 3 || c.order == 5;
    switch (DrawnFilterType(c)) {
        case LoopFilterType::PassiveLL:
            // R1 in series; R2 (with C2 across it) and C1 from the output to ground.
            b.R("R1", "Ud", "Uf", p.R1);
            b.R("R2", "Uf", "N1", p.R2);
            if (secondOrder)
                b.C("C2", "Uf", "N1", p.C2);
            b.C("C1", "N1", "0", p.C1);
            break;
        case LoopFilterType::ActiveLL:
            // Input R1 + C1 into the summing junction; feedback R2 + C2, or C2 + (R2 || C3).
            b.R("R1", "Ud", "N1", p.R1);
            b.C("C1", "N1", "Sum", p.C1);
            if (secondOrder) {
                b.C("C2", "Sum", "N2", p.C2);
                b.R("R2", "N2", out1, p.R2);
                b.C("C3", "N2", out1, p.C3);
            } else {
                b.R("R2", "Sum", "N2", p.R2);
                b.C("C2", "N2", out1, p.C2);
            }
            b.OpAmp("U1", out1, "0", "Sum");
            break;
        case LoopFilterType::ActivePI:
            // Input R1; feedback R2 + C1, or C1 + (R2 || C2).
            b.R("R1", "Ud", "Sum", p.R1);
            if (secondOrder) {
                b.C("C1", "Sum", "N2", p.C1);
                b.R("R2", "N2", out1, p.R2);
                b.C("C2", "N2", out1, p.C2);
            } else {
                b.R("R2", "Sum", "N2", p.R2);
                b.C("C1", "N2", out1, p.C1);
            }
            b.OpAmp("U1", out1, "0", "Sum");
            break;
    }
    if (secondSection) {
        // The unity-gain Sallen-Key low-pass: R4, R5 in series to the follower's plus input, C5
        // from their junction back to the output, C4 from the plus input to ground.
        b.R("R4", out1, "N3", p.R4);
        b.R("R5", "N3", "N4", p.R5);
        b.C("C5", "N3", "Uf", p.C5);
        b.C("C4", "N4", "0", p.C4);
        b.OpAmp("U2", "Uf", "N4", "Uf");
    }
    return b.Take();
}

std::optional<std::vector<std::complex<double>>> SolveNodeVoltages(
    const FilterNetlist& n, std::complex<double> s, std::complex<double> vin,
    std::span<const CurrentInjection> injections) {
    using C = std::complex<double>;
    // Unknowns: the node voltages but ground, then the currents of the input source and of each
    // amplifier's output source.
    const std::size_t nodes = n.nodes.size() - 1;
    std::size_t sources = 1;
    for (const NetElement& e : n.elements) {
        if (e.kind == NetElementKind::OpAmp)
            ++sources;
    }
    const std::size_t size = nodes + sources;
    std::vector<C> a(size * size, C(0.0));
    std::vector<C> rhs(size, C(0.0));
    auto at = [&](std::size_t r, std::size_t col) -> C& { return a[r * size + col]; };
    auto admit = [&](int i, int j, C y) {
        if (i > 0)
            at(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(i - 1)) += y;
        if (j > 0)
            at(static_cast<std::size_t>(j - 1), static_cast<std::size_t>(j - 1)) += y;
        if (i > 0 && j > 0) {
            at(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - 1)) -= y;
            at(static_cast<std::size_t>(j - 1), static_cast<std::size_t>(i - 1)) -= y;
        }
    };
    // A voltage source of unknown current k from node `pos` to ground: the current leaves the
    // node's equation, and its row holds the source's constraint.
    auto sourceAt = [&](std::size_t k, int pos) {
        at(static_cast<std::size_t>(pos - 1), nodes + k) += 1.0;
        at(nodes + k, static_cast<std::size_t>(pos - 1)) += 1.0;
    };
    sourceAt(0, n.ud);
    rhs[nodes] = vin;
    std::size_t k = 1;
    for (const NetElement& e : n.elements) {
        switch (e.kind) {
            case NetElementKind::Resistor:
                admit(e.a, e.b, C(1.0 / e.value));
                break;
            case NetElementKind::Capacitor:
                admit(e.a, e.b, s * e.value);
                break;
            case NetElementKind::OpAmp:
                // V(out) - A (V(plus) - V(minus)) = 0
                sourceAt(k, e.a);
                if (e.plus > 0)
                    at(nodes + k, static_cast<std::size_t>(e.plus - 1)) -= e.value;
                if (e.minus > 0)
                    at(nodes + k, static_cast<std::size_t>(e.minus - 1)) += e.value;
                ++k;
                break;
        }
    }
    for (const CurrentInjection& inj : injections) {
        if (inj.from > 0)
            rhs[static_cast<std::size_t>(inj.from - 1)] -= inj.amps;
        if (inj.to > 0)
            rhs[static_cast<std::size_t>(inj.to - 1)] += inj.amps;
    }
    if (!SolveInPlace(a, rhs, size))
        return std::nullopt;
    std::vector<C> v(n.nodes.size(), C(0.0));
    for (std::size_t i = 0; i < nodes; ++i)
        v[i + 1] = rhs[i];
    return v;
}

std::complex<double> NetlistResponse(const FilterNetlist& n, std::complex<double> s) {
    const auto v = SolveNodeVoltages(n, s, 1.0);
    if (!v) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    return (*v)[static_cast<std::size_t>(n.uf)];
}

}  // namespace pw
