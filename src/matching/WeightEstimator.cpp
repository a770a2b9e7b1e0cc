#include "matching/WeightEstimator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kN = PairFeatures::kCount;
constexpr int kIterations = 30;
// Keeps the Hessian invertible when a feature never varies.
constexpr double kRidge = 1e-6;

using Vector = std::array<double, kN>;
using Matrix = std::array<Vector, kN>;

// Solves a x = b for a symmetric positive definite a (Gaussian elimination with pivoting).
Vector solve(Matrix a, Vector b)
{
    for (int c = 0; c < kN; ++c) {
        int pivot = c;
        for (int r = c + 1; r < kN; ++r) {
            if (std::abs(a[r][c]) > std::abs(a[pivot][c]))
                pivot = r;
        }
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        if (std::abs(a[c][c]) < 1e-12)
            continue;
        for (int r = c + 1; r < kN; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < kN; ++k)
                a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    Vector x{};
    for (int r = kN - 1; r >= 0; --r) {
        double s = b[r];
        for (int k = r + 1; k < kN; ++k)
            s -= a[r][k] * x[k];
        x[r] = std::abs(a[r][r]) < 1e-12 ? 0.0 : s / a[r][r];
    }
    return x;
}

} // namespace

void WeightEstimator::addQuery(const std::vector<PairFeatures>& candidates, int trueIndex, double weight)
{
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const bool same = static_cast<int>(i) == trueIndex;
        examples_.push_back({candidates[i], same ? 1.0 : 0.0, weight});
        if (same)
            ++positives_;
    }
}

void WeightEstimator::addPositive(const PairFeatures& pair, double weight)
{
    examples_.push_back({pair, 1.0, weight});
    ++positives_;
}

void WeightEstimator::addNegative(const PairFeatures& pair, double weight)
{
    examples_.push_back({pair, 0.0, weight});
}

void WeightEstimator::clear()
{
    examples_.clear();
    positives_ = 0;
}

void WeightEstimator::setPrior(const RankingWeights& prior, double strength)
{
    prior_ = prior;
    strength_ = strength;
}

RankingWeights WeightEstimator::estimate(const Progress& progress) const
{
    RankingWeights result = prior_;
    if (examples_.empty())
        return result;
    Vector w = prior_.weights;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        // Gradient and Hessian of the penalised negative log-likelihood.
        Vector gradient{};
        Matrix hessian{};
        for (int i = 0; i < kN; ++i) {
            gradient[i] = strength_ * (w[i] - prior_.weights[static_cast<std::size_t>(i)]);
            hessian[i][i] = strength_ + kRidge;
        }
        for (const Example& e : examples_) {
            double z = 0.0;
            for (int i = 0; i < kN; ++i)
                z += w[i] * e.features[i];
            const double p = 1.0 / (1.0 + std::exp(-z));
            const double g = e.weight * (p - e.label);
            const double h = e.weight * p * (1.0 - p);
            for (int i = 0; i < kN; ++i) {
                const double xi = e.features[i];
                if (xi == 0.0)
                    continue;
                gradient[i] += g * xi;
                for (int k = 0; k <= i; ++k)
                    hessian[i][k] += h * xi * e.features[k];
            }
        }
        for (int i = 0; i < kN; ++i) {
            for (int k = i + 1; k < kN; ++k)
                hessian[i][k] = hessian[k][i];
        }
        const Vector step = solve(hessian, gradient);
        double largest = 0.0;
        for (int i = 0; i < kN; ++i) {
            // Damped: a step never moves a weight by more than 5 at once.
            const double s = std::clamp(step[i], -5.0, 5.0);
            w[i] -= s;
            largest = std::max(largest, std::abs(s));
        }
        if (progress && !progress(iteration + 1, kIterations))
            return prior_;
        if (largest < 1e-7)
            break;
    }
    result.weights = w;
    result.origin = RankingWeights::Origin::Learned;
    result.examples = static_cast<int>(positives_);
    return result;
}
