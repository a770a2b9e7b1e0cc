#include "matching/WeightEstimator.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

namespace {

constexpr int kN = PairFeatures::kCount;
constexpr int kIterations = 40;
// Keeps the Hessian invertible when a feature never varies.
constexpr double kRidge = 1e-6;
// A step never moves a weight by more than this at once.
constexpr double kLargestStep = 5.0;
// A candidate less probable than this within its query is left out of the Hessian.
constexpr double kHessianShare = 1e-6;

using Vector = std::array<double, kN>;
using Matrix = std::array<Vector, kN>;

// Solves a x = b for a symmetric positive definite a (Gaussian elimination with pivoting).
Vector solve(Matrix a, Vector b)
{
    for (int c = 0; c < kN; ++c) {
        int pivot = c;
        for (int r = c + 1; r < kN; ++r) {
            if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
        }
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        // A column with no usable pivot is left alone, and the back substitution gives its unknown
        // 0 by the same limit, so a direction the data say nothing about is not moved instead of
        // dividing by almost nothing.
        if (std::abs(a[c][c]) < 1e-12) continue;
        for (int r = c + 1; r < kN; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < kN; ++k) a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    Vector x{};
    for (int r = kN - 1; r >= 0; --r) {
        double s = b[r];
        for (int k = r + 1; k < kN; ++k) s -= a[r][k] * x[k];
        x[r] = std::abs(a[r][r]) < 1e-12 ? 0.0 : s / a[r][r];
    }
    return x;
}

double dot(const Vector& w, const PairFeatures& x)
{
    double z = 0.0;
    for (int i = 0; i < kN; ++i) z += w[i] * x[i];
    return z;
}

// Stays finite at both ends: for z = -1000 the exponential overflows to infinity and the quotient
// is 0.
double sigmoid(double z)
{
    return 1.0 / (1.0 + std::exp(-z));
}

// Adds a logistic example's share to gradient and Hessian.
void addLogistic(const PairFeatures& x, double label, double weight, const Vector& w, Vector& gradient, Matrix& hessian)
{
    const double p = sigmoid(dot(w, x));
    const double g = weight * (p - label);
    const double h = weight * p * (1.0 - p);
    for (int i = 0; i < kN; ++i) {
        if (x[i] == 0.0) continue;
        gradient[i] += g * x[i];
        // Only the lower triangle is filled; estimateWith mirrors it once all examples are in,
        // before solve reads the whole matrix.
        for (int k = 0; k <= i; ++k) hessian[i][k] += h * x[i] * x[k];
    }
}

// log(1 + e^z) without overflow.
double softplus(double z)
{
    // The exponent is never positive in either branch: z = 1000 gives 1000 + log1p(0) = 1000,
    // where e^1000 would be infinite.
    return z > 0.0 ? z + std::log1p(std::exp(-z)) : std::log1p(std::exp(z));
}

} // namespace

double WeightEstimator::rankingLoss(const std::array<double, PairFeatures::kCount>& w, double strength,
                                    int leftOut) const
{
    double loss = 0.0;
    for (int i = 0; i < kN; ++i) {
        const double d = w[i] - prior_.weights[static_cast<std::size_t>(i)];
        loss += 0.5 * strength * d * d;
    }
    for (std::size_t n = 0; n < queries_.size(); ++n) {
        const Query& q = queries_[n];
        if (q.trueIndex < 0 || (leftOut >= 0 && folds_[n] == leftOut)) continue;
        double top = -1e300;
        for (const PairFeatures& c : (*q.candidates)) top = std::max(top, dot(w, c));
        double sum = 0.0;
        for (const PairFeatures& c : (*q.candidates)) sum += std::exp(dot(w, c) - top);
        loss += q.weight * (top + std::log(sum) - dot(w, (*q.candidates)[static_cast<std::size_t>(q.trueIndex)]));
    }
    for (const Example& e : singles_) {
        const double z = dot(w, e.features);
        loss += e.weight * (softplus(z) - e.label * z);
    }
    return loss;
}

void WeightEstimator::addQuery(const std::vector<PairFeatures>& candidates, int trueIndex, double weight)
{
    addQuery(std::make_shared<const std::vector<PairFeatures>>(candidates), trueIndex, weight);
}

void WeightEstimator::addQuery(std::shared_ptr<const std::vector<PairFeatures>> candidates, int trueIndex,
                               double weight)
{
    if (!candidates || candidates->empty()) return;
    if (trueIndex >= static_cast<int>(candidates->size())) trueIndex = -1;
    const std::size_t count = candidates->size();
    // The labelled queries take the folds of the cross-validation in turn.
    queries_.push_back({std::move(candidates), trueIndex, weight});
    folds_.push_back(trueIndex >= 0 ? static_cast<int>(labelled_++ % kFolds) : -1);
    examples_ += count;
    if (trueIndex >= 0) ++positives_;
}

void WeightEstimator::addPositive(const PairFeatures& pair, double weight)
{
    singles_.push_back({pair, 1.0, weight});
    ++examples_;
    ++positives_;
}

void WeightEstimator::addNegative(const PairFeatures& pair, double weight)
{
    singles_.push_back({pair, 0.0, weight});
    ++examples_;
}

void WeightEstimator::clear()
{
    queries_.clear();
    folds_.clear();
    labelled_ = 0;
    singles_.clear();
    examples_ = 0;
    positives_ = 0;
}

void WeightEstimator::setPrior(const RankingWeights& prior, double strength)
{
    prior_ = prior;
    strength_ = strength;
}

RankingWeights WeightEstimator::estimate(const Progress& progress) const
{
    if (examples_ == 0) return prior_;
    const std::optional<double> chosen = chooseStrength(progress);
    if (!chosen) return prior_;
    const double strength = *chosen;
    if (std::isinf(strength)) {
        // The pairs show no weights that rank their held-out counterparts clearly better: the
        // prior's ranking stays. Its scale stays too, unless queries without a counterpart tell
        // what the pairs cannot: every pair's query has its counterpart among its candidates,
        // so pairs alone would only teach that the first candidate is right.
        const bool unmatched =
            std::any_of(queries_.begin(), queries_.end(), [](const Query& q) { return q.trueIndex < 0; });
        if (unmatched) return estimateWith(strength_, progress, true);
        RankingWeights kept = prior_;
        kept.origin = RankingWeights::Origin::Learned;
        kept.examples = static_cast<int>(positives_);
        return kept;
    }
    return estimateWith(strength, progress, false);
}

std::optional<double> WeightEstimator::chooseStrength(const Progress& progress) const
{
    const bool learning = std::any_of(prior_.weights.begin(), prior_.weights.end(), [](double w) { return w != 0.0; });
    if (!learning || strength_ <= 0.0 || labelled_ < static_cast<std::size_t>(kFolds)) return strength_;
    // Whether the ranking weights w, estimated without fold, put the counterpart of each of the
    // fold's queries first (alone at the top), by the query's number among the labelled ones.
    // Which candidate is first depends on the ranking alone: the scale's positive factor and
    // its offset keep the order, and the lead only widens the first one's distance; so the
    // linear rankings are compared, without the scale.
    const auto firsts = [&](const Vector& w, int fold, std::vector<char>& out) {
        std::size_t labelled = 0;
        for (std::size_t n = 0; n < queries_.size(); ++n) {
            const Query& q = queries_[n];
            if (q.trueIndex < 0) continue;
            const std::size_t i = labelled++;
            if (folds_[n] != fold) continue;
            const double mine = dot(w, (*q.candidates)[static_cast<std::size_t>(q.trueIndex)]);
            bool first = true;
            for (std::size_t c = 0; c < (*q.candidates).size() && first; ++c)
                first = static_cast<int>(c) == q.trueIndex || dot(w, (*q.candidates)[c]) < mine;
            out[i] = first ? 1 : 0;
        }
    };
    // A weaker pull must put clearly more counterparts first than the best so far, the prior itself
    // (an endless pull) being the first contender, so learning never keeps weights that ranked the
    // held-out pairs no better than the prior. Clearly: of the queries where the two disagree, the
    // weaker pull wins so many more that chance hardly explains it (the difference at least two
    // and at least twice the square root of their number, a sign test at about 2 standard deviations).
    std::vector<char> best(labelled_, 0);
    for (int fold = 0; fold < kFolds; ++fold) firsts(prior_.weights, fold, best);
    double chosen = std::numeric_limits<double>::infinity();
    // Each fold's weights at one pull start from its weights at the stronger pull before (the
    // same optimum, reached in fewer steps). The folds are estimated on the calling thread and
    // one helper thread, each fold on its own: the same weights as one after the other.
    std::array<Ranking, kFolds> folds;
    for (int fold = 0; fold < kFolds; ++fold)
        folds[static_cast<std::size_t>(fold)] = {prior_.weights, rankingPass(prior_.weights, fold)};
    std::atomic<bool> stop{false};
    const auto goOn = [&] { return !stop.load(); };
    for (double s = strength_ * kStrongestPull; s >= strength_ * kWeakestPull * 0.999; s /= 4.0) {
        std::vector<char> mine(labelled_, 0);
        // Progress is asked on this thread only, after each of its iterations.
        const auto asked = [&] {
            if (!stop.load() && progress && !progress(0, 2 * kIterations)) stop = true;
            return !stop.load();
        };
        const auto run = [&](int first, const std::function<bool()>& going) {
            for (int fold = first; fold < kFolds && going(); fold += 2) {
                Ranking& r = folds[static_cast<std::size_t>(fold)];
                r = rankingStep(s, std::move(r), fold, going);
                firsts(r.weights, fold, mine);
            }
        };
        std::thread helper(run, 1, goOn);
        run(0, asked);
        helper.join();
        asked();
        if (stop.load()) return std::nullopt;
        int won = 0;
        int lost = 0;
        for (std::size_t i = 0; i < labelled_; ++i) {
            won += mine[i] && !best[i] ? 1 : 0;
            lost += best[i] && !mine[i] ? 1 : 0;
        }
        if (won - lost >= std::max(2.0, 2.0 * std::sqrt(static_cast<double>(won + lost)))) {
            best = std::move(mine);
            chosen = s;
        }
    }
    return chosen;
}

WeightEstimator::Pass WeightEstimator::rankingPass(const std::array<double, PairFeatures::kCount>& w, int leftOut) const
{
    Pass out;
    Vector& gradient = out.gradient;
    Matrix& hessian = out.hessian;
    std::vector<double> p;
    for (std::size_t n = 0; n < queries_.size(); ++n) {
        const Query& q = queries_[n];
        if (q.trueIndex < 0 || (leftOut >= 0 && folds_[n] == leftOut)) continue;
        // Probabilities of the candidates under the weights.
        p.resize((*q.candidates).size());
        double top = -1e300;
        for (std::size_t c = 0; c < (*q.candidates).size(); ++c) {
            p[c] = dot(w, (*q.candidates)[c]);
            top = std::max(top, p[c]);
        }
        const double truthZ = p[static_cast<std::size_t>(q.trueIndex)];
        double sum = 0.0;
        for (double& v : p) {
            v = std::exp(v - top);
            sum += v;
        }
        out.loss += q.weight * (top + std::log(sum) - truthZ);
        Vector mean{};
        for (std::size_t c = 0; c < (*q.candidates).size(); ++c) {
            p[c] /= sum;
            for (int i = 0; i < kN; ++i) mean[i] += p[c] * (*q.candidates)[c][i];
        }
        const PairFeatures& truth = (*q.candidates)[static_cast<std::size_t>(q.trueIndex)];
        for (int i = 0; i < kN; ++i) gradient[i] += q.weight * (mean[i] - truth[i]);
        // The Hessian, the sum of f (x - mean)(x - mean)' over the candidates (f the query's
        // weight times the candidate's probability), only steers the steps: the gradient decides
        // where they end. Candidates of a negligible probability are left out of it, and of the
        // others only the comparisons that are not zero are multiplied: with s the kept
        // candidates' sum of f x and k their sum of f, it is sum f x x' - mean s' - s mean' +
        // k mean mean'.
        double kept = 0.0;
        Vector weighted{};
        for (std::size_t c = 0; c < (*q.candidates).size(); ++c) {
            if (p[c] < kHessianShare) continue;
            const double f = q.weight * p[c];
            kept += f;
            const PairFeatures& x = (*q.candidates)[c];
            int nonzero[kN];
            int count = 0;
            for (int i = 0; i < kN; ++i) {
                if (x[i] != 0.0) nonzero[count++] = i;
            }
            for (int a = 0; a < count; ++a) {
                const int i = nonzero[a];
                const double fi = f * x[i];
                weighted[i] += fi;
                for (int b = 0; b <= a; ++b) hessian[i][nonzero[b]] += fi * x[nonzero[b]];
            }
        }
        for (int i = 0; i < kN; ++i) {
            for (int k = 0; k <= i; ++k)
                hessian[i][k] += kept * mean[i] * mean[k] - mean[i] * weighted[k] - weighted[i] * mean[k];
        }
    }
    for (const Example& e : singles_) {
        const double z = dot(w, e.features);
        out.loss += e.weight * (softplus(z) - e.label * z);
        addLogistic(e.features, e.label, e.weight, w, gradient, hessian);
    }
    return out;
}

WeightEstimator::Ranking WeightEstimator::rankingStep(double strength, Ranking from, int leftOut,
                                                      const std::function<bool()>& goOn) const
{
    // The penalty's share at w: towards the prior, by strength.
    const auto penalised = [&](const Vector& w, const Pass& data, Vector& gradient, Matrix& hessian) {
        double loss = data.loss;
        gradient = data.gradient;
        hessian = data.hessian;
        for (int i = 0; i < kN; ++i) {
            const double d = w[i] - prior_.weights[static_cast<std::size_t>(i)];
            loss += 0.5 * strength * d * d;
            gradient[i] += strength * d;
            hessian[i][i] += strength + kRidge;
        }
        for (int i = 0; i < kN; ++i) {
            for (int k = i + 1; k < kN; ++k) hessian[i][k] = hessian[k][i];
        }
        return loss;
    };
    Ranking at = std::move(from);
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        Vector gradient;
        Matrix hessian;
        const double loss = penalised(at.weights, at.pass, gradient, hessian);
        // Newton's step, halved until the loss falls. A step too small to matter ends the
        // search where it is.
        Vector move = solve(hessian, gradient);
        double largest = 0.0;
        for (int i = 0; i < kN; ++i) {
            move[i] = std::clamp(move[i], -kLargestStep, kLargestStep);
            largest = std::max(largest, std::abs(move[i]));
        }
        if (largest < 1e-7) break;
        double t = 1.0;
        Vector next = at.weights;
        for (int halving = 0; halving < 40; ++halving, t *= 0.5) {
            for (int i = 0; i < kN; ++i) next[i] = at.weights[i] - t * move[i];
            // The full step's pass is the next iteration's, as it is nearly always taken.
            if (halving == 0) {
                Pass there = rankingPass(next, leftOut);
                Vector g;
                Matrix h;
                if (penalised(next, there, g, h) <= loss || halving == 39) {
                    at = {next, std::move(there)};
                    break;
                }
            } else if (rankingLoss(next, strength, leftOut) <= loss || halving == 39) {
                at = {next, rankingPass(next, leftOut)};
                break;
            }
        }
        if (goOn && !goOn()) break;
    }
    return at;
}

RankingWeights WeightEstimator::estimateWith(double strength, const Progress& progress, bool priorRanking) const
{
    const int steps = 2 * kIterations;
    int step = 0;
    bool stopped = false;

    // 1. Ranking.
    Vector w = prior_.weights;
    if (!priorRanking) {
        w = rankingStep(strength, {prior_.weights, rankingPass(prior_.weights, -1)}, -1, [&] {
                stopped = progress && !progress(++step, steps);
                return !stopped;
            }).weights;
    }
    if (stopped) return prior_;

    // 2. Scale: probability = sigmoid(a * ranking + c * lead + b), ranking without the constant,
    // lead the ranking's distance to the best other candidate of the same query (to a record
    // sharing nothing when the query found no other; 0 for single pairs).
    struct Row {
        double ranking;
        double lead;
        double label;
        double weight;
    };
    std::vector<Row> rows;
    const auto ranking = [&](const PairFeatures& x) {
        return dot(w, x) - w[PairFeatures::Bias] * x[PairFeatures::Bias];
    };
    for (const Query& q : queries_) {
        std::vector<double> z;
        for (const PairFeatures& x : (*q.candidates)) z.push_back(ranking(x));
        // The ranking leaves the constant out: a record sharing nothing with the query ranks 0.
        const std::vector<double> leads = RankingWeights::leads(z, 0.0);
        for (std::size_t c = 0; c < z.size(); ++c)
            rows.push_back({z[c], leads[c], static_cast<int>(c) == q.trueIndex ? 1.0 : 0.0, q.weight});
    }
    for (const Example& e : singles_) rows.push_back({ranking(e.features), 0.0, e.label, e.weight});
    using Vector3 = std::array<double, 3>;
    const Vector3 prior{1.0, prior_.lead, prior_.weights[PairFeatures::Bias]};
    Vector3 theta = prior;
    const auto scaleLoss = [&](const Vector3& t) {
        double loss = 0.0;
        for (int i = 0; i < 3; ++i) loss += 0.5 * strength * (t[i] - prior[i]) * (t[i] - prior[i]);
        for (const Row& r : rows) {
            const double z = t[0] * r.ranking + t[1] * r.lead + t[2];
            loss += r.weight * (softplus(z) - r.label * z);
        }
        return loss;
    };
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        Vector3 g{};
        std::array<Vector3, 3> h{};
        for (int i = 0; i < 3; ++i) {
            g[i] = strength * (theta[i] - prior[i]);
            h[i][i] = strength + kRidge;
        }
        for (const Row& r : rows) {
            const Vector3 x{r.ranking, r.lead, 1.0};
            const double p = sigmoid(theta[0] * x[0] + theta[1] * x[1] + theta[2]);
            for (int i = 0; i < 3; ++i) {
                g[i] += r.weight * (p - r.label) * x[i];
                for (int k = 0; k < 3; ++k) h[i][k] += r.weight * p * (1.0 - p) * x[i] * x[k];
            }
        }
        // Cramer's rule on the 3 x 3 system.
        const auto det3 = [](const std::array<Vector3, 3>& m) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                   m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const double det = det3(h);
        if (std::abs(det) < 1e-18) break;
        Vector3 move{};
        for (int i = 0; i < 3; ++i) {
            std::array<Vector3, 3> m = h;
            for (int r = 0; r < 3; ++r) m[r][i] = g[r];
            move[i] = det3(m) / det;
        }
        const double before = scaleLoss(theta);
        double t = 1.0;
        Vector3 next = theta;
        for (int halving = 0; halving < 40; ++halving, t *= 0.5) {
            for (int i = 0; i < 3; ++i) next[i] = theta[i] - t * move[i];
            next[0] = std::max(next[0], 1e-3); // the ranking keeps its direction
            next[1] = std::max(next[1], 0.0);
            if (scaleLoss(next) <= before) break;
        }
        double largest = 0.0;
        for (int i = 0; i < 3; ++i) largest = std::max(largest, std::abs(next[i] - theta[i]));
        theta = next;
        if (progress && !progress(++step, steps)) return prior_;
        if (largest < 1e-9) break;
    }

    RankingWeights result;
    for (int i = 0; i < kN; ++i) result.weights[static_cast<std::size_t>(i)] = theta[0] * w[i];
    result.weights[PairFeatures::Bias] = theta[2];
    // The index computes leads from the scaled weights, a times the ranking's.
    result.lead = theta[1] / theta[0];
    result.origin = RankingWeights::Origin::Learned;
    result.examples = static_cast<int>(positives_);
    return result;
}
