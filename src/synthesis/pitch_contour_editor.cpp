/*
 * Frames arrive one at a time through add_frame. It groups them into voiced runs and follows the
 * input labels by their frame spans. At the end of each label it places the targets whose last
 * label that is. Placed targets get values and straight-line ramps in target_lf0, in queue order.
 * A target that needs a stylized value waits until its run is closed, either by an unvoiced frame
 * or by finish_utterance. extend_output then writes output frames as far as both contours reach,
 * copying generated frames unchanged where no target applies; reset with the utterance's label
 * list must come before its first frame.
 */
#include "synthesis/pitch_contour_editor.hpp"

#include "core/item.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>

namespace Orvanel {
namespace {

constexpr double lzero = -1e10;

// Widened to 64 bits before adding, so a start and count near the top of their range cannot wrap.
std::uint64_t end_frame(const synthesis_label& l) { return std::uint64_t(l.start_frame) + l.frame_count; }

// The segment is a vowel: its "ph_vc" is the text "+" (another kind of value
// raises std::bad_cast).
bool is_vowel(const synthesis_label& l) {
    return l.item != nullptr && l.item->eval("ph_vc").as<std::string>() == "+";
}

}  // namespace

// x, x0 and x1 are converted to double first, so an x below x0 extrapolates instead of wrapping
// unsigned; e.g. x = 3 between (2, 1.0) and (4, 2.0) gives 1.5.
double interpolate_linear(std::uint64_t x, std::uint64_t x0, double y0, std::uint64_t x1, double y1) {
    if (x0 == x1) return y0;
    return y0 + (y1 - y0) / (double(x1) - double(x0)) * (double(x) - double(x0));
}

// The surviving points form a linked list through prev/next, and a set ordered by (error, index)
// keeps the cheapest removal at begin(). Removing a point only relinks its two neighbours and
// changes only their errors. The result has the input's length, with removed points put back on
// the line between the nearest kept points. E.g. with threshold 0.0866, {0, 0.05, 0.1} drops point
// 1 (error 0) and comes out the same, while {0, 0.1, 0} keeps it (error 0.1).
std::vector<double> stylize_voiced_run(double threshold, const std::vector<double>& v) {
    const std::size_t n = v.size();
    // Runs of one or two frames have no interior point to remove.
    if (n <= 2) return v;
    std::vector<std::size_t> prev(n), next(n);
    std::vector<double> error(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        // The endpoints' own links are never read, since endpoints are never candidates.
        prev[k] = k == 0 ? 0 : k - 1;
        next[k] = k + 1;
    }
    auto error_of = [&](std::size_t k) {
        return std::fabs(v[k] - interpolate_linear(k, prev[k], v[prev[k]], next[k], v[next[k]]));
    };
    std::set<std::pair<double, std::size_t>> candidates;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        error[k] = error_of(k);
        candidates.emplace(error[k], k);
    }
    // Because the set is ordered, the first error not below the threshold means every remaining
    // one is at least as large.
    while (!candidates.empty() && candidates.begin()->first < threshold) {
        const std::size_t k = candidates.begin()->second;
        candidates.erase(candidates.begin());
        const std::size_t p = prev[k], q = next[k];
        next[p] = q;
        prev[q] = p;
        for (std::size_t nb : {p, q}) {
            // The endpoints always stay and have no error to update.
            if (nb == 0 || nb == n - 1) continue;
            // The old entry is erased by its exact (error, index) key, which error[nb] still
            // holds, before the error is recomputed and reinserted.
            candidates.erase({error[nb], nb});
            error[nb] = error_of(nb);
            candidates.emplace(error[nb], nb);
        }
    }
    std::vector<double> out;
    out.reserve(n);
    // Walks the kept points from 0; the loop ends when next[k] reaches n - 1, and the last point
    // is appended after it.
    for (std::size_t k = 0; k != n - 1; k = next[k]) {
        out.push_back(v[k]);
        for (std::size_t f = k + 1; f < next[k]; ++f) out.push_back(interpolate_linear(f, k, v[k], next[k], v[next[k]]));
    }
    out.push_back(v[n - 1]);
    return out;
}

// ln 2 × 1.5 / 12 ≈ 0.0866 in natural-log F0, one and a half semitones: a point closer than that
// to the line through its neighbours is dropped.
pitch_contour_editor::pitch_contour_editor() : threshold(std::numbers::ln2 * 1.5 / 12) { reset(nullptr); }

// levels and enabled are not touched here, so the key levels survive every reset.
void pitch_contour_editor::reset(const synthesis_input* labels) {
    input_lf0.clear();
    output_lf0.clear();
    stylized_lf0.clear();
    target_lf0.clear();
    voiced_runs.clear();
    frame_runs.clear();
    pending_targets.clear();
    placed_targets.clear();
    target_pending = false;
    // The first target's line starts from the key at frame 0.
    last_target = pitch_target{};
    last_target.frame = 0;
    last_target.value = levels.key;
    // Without labels, current_label_ is left unset and at_label_end never holds, so targets stay
    // pending.
    labels_ = labels;
    if (labels_ != nullptr) current_label_ = labels_->begin();
}

// True when the frames received so far exactly fill the current label, so the next frame belongs
// to the following one.
bool pitch_contour_editor::at_label_end() const {
    return labels_ != nullptr && current_label_ != labels_->end() && input_lf0.size() == end_frame(*current_label_);
}

void pitch_contour_editor::add_frame(double x) {
    const double prev = input_lf0.empty() ? lzero : input_lf0.back();
    // An unvoiced frame after a voiced one closes that run before the frame is stored, so targets
    // waiting for the run's stylized contour can be placed.
    if (x == lzero && prev != lzero) {
        voiced_runs.back().closed = true;
        finish_run();
    }
    bool new_label = input_lf0.empty();
    // The label advances only when the previous frame completed it, so x is counted in the next
    // label.
    if (at_label_end()) {
        ++current_label_;
        new_label = true;
    }
    input_lf0.push_back(x);
    // A voiced frame lengthens the open run or starts a new one at its own index with length 1;
    // frame_runs maps the frame to that run.
    if (x != lzero) {
        if (prev != lzero)
            ++voiced_runs.back().length;
        else
            voiced_runs.push_back({input_lf0.size() - 1, 1, false});
        frame_runs.push_back(voiced_runs.size() - 1);
    } else {
        // Unvoiced frames map to run 0 as filler; frame_runs is read only for voiced frames.
        frame_runs.push_back(0);
    }
    // On the first frame of a label that opens the next queued target, output copying is held back
    // so the following frames can still be edited.
    if (new_label && !pending_targets.empty() && labels_ != nullptr && current_label_ != labels_->end() &&
        pending_targets.front().first_label == &*current_label_)
        target_pending = true;
    // Targets are resolved after the frame that ends their last label, once the whole span is
    // known.
    if (at_label_end()) resolve_targets();
    // Pass-through: with nothing pending or placed, and the output exactly one frame behind, the
    // generated value goes out unchanged.
    if (!target_pending && placed_targets.empty() && output_lf0.size() + 1 == input_lf0.size() &&
        target_lf0.size() <= output_lf0.size())
        output_lf0.push_back(x);
}

void pitch_contour_editor::finish_utterance() {
    // Only an open run ending at the last frame needs closing here; a run followed by an unvoiced
    // frame was closed in add_frame. Clearing target_pending lets extend_output copy the remaining
    // frames.
    if (!voiced_runs.empty() && voiced_runs.back().start + voiced_runs.back().length == input_lf0.size()) {
        voiced_runs.back().closed = true;
        target_pending = false;
        finish_run();
    }
}

void pitch_contour_editor::resolve_targets() {
    const synthesis_label& current = *current_label_;
    // Only the front target is checked, so targets are resolved strictly in queue order.
    if (pending_targets.empty() || pending_targets.front().last_label != &current) return;
    // A target without a first label spans the current label alone.
    const synthesis_label* first =
        pending_targets.front().first_label != nullptr ? pending_targets.front().first_label : &current;
    const std::uint64_t sf = first->start_frame;
    // sc counts frames from the first label's start to the current label's end; e.g. a first label
    // at 100 and a current label ending at 160 give 60.
    const std::uint64_t sc = end_frame(current) >= sf ? end_frame(current) - sf : 0;
    // The labels from the target's first label to the current one: back from
    // the current label to the first (the current one alone when the first is
    // not before it).
    auto from = current_label_;
    while (&*from != first && from != labels_->begin()) --from;
    if (&*from != first) from = current_label_;
    // vc stays 0 when no label in the span is a vowel, and target_frame then uses the whole span.
    std::uint64_t vf = 0, vc = 0;
    for (auto it = from;; ++it) {
        if (is_vowel(*it)) {
            vf = it->start_frame;
            vc = it->frame_count;
            break;
        }
        if (it == current_label_) break;
    }
    bool follow = false;
    // All targets ending at this label share the front one's span and vowel; follow takes the flag
    // of the last of them.
    while (!pending_targets.empty() && pending_targets.front().last_label == &current) {
        pitch_target t = pending_targets.front();
        pending_targets.pop_front();
        t.frame = target_frame(sf, sc, vf, vc, t);
        follow = t.follow_stylized;
        placed_targets.push_back(t);
    }
    // Only when the last placed target follows the stylized contour is target_pending cleared,
    // letting extend_output copy frames past the target contour.
    if (follow) target_pending = false;
    apply_placed_targets();
    extend_output();
}

std::uint64_t pitch_contour_editor::first_voiced(std::uint64_t first, std::uint64_t count) const {
    // Falls back to first when the range has no voiced frame or is empty.
    for (std::uint64_t i = first; i < first + count; ++i)
        if (voiced(i)) return i;
    return first;
}

std::uint64_t pitch_contour_editor::last_voiced(std::uint64_t first, std::uint64_t count) const {
    // Counts down from the range's end; a range without a voiced frame gives its last frame.
    if (count == 0) return first;
    for (std::uint64_t i = first + count; i-- > first;)
        if (voiced(i)) return i;
    return first + count - 1;
}

std::uint64_t pitch_contour_editor::target_frame(std::uint64_t sf, std::uint64_t sc, std::uint64_t vf,
                                                 std::uint64_t vc, const pitch_target& t) const {
    // The middle of a range: first + floor((count - 1 + 0.5) / 2), the first
    // frame for an empty range.
    auto middle = [](std::uint64_t first, std::uint64_t count) {
        // E.g. count 4: floor(1.75) = 1, so first + 1; count 5 gives first + 2.
        return count == 0 ? first : first + static_cast<std::uint64_t>(std::floor((double(count) - 0.5) * 0.5));
    };
    // With a vowel in the span, 's', 'm' and 'e' are placed inside the vowel; any other code uses
    // the whole span.
    if (vc > 0) {
        switch (t.position) {
        case 's': return first_voiced(vf, vc);
        case 'm': return middle(vf, vc);
        case 'e': return last_voiced(vf, vc);
        default: break;
        }
    }
    // An empty span gives sf for every code.
    switch (t.position) {
    case 'F': return sc == 0 ? sf : sf + sc - 1;
    case 'I': return sf;
    case 'e':
    case 'f': return sc == 0 ? sf : last_voiced(sf, sc);
    case 'm': return middle(sf, sc);
    default: return first_voiced(sf, sc);
    }
}

double pitch_contour_editor::target_value(const pitch_target& p, const pitch_target& t) {
    // Absolute codes return their level directly and skip the clamp at the end.
    switch (t.value_code) {
    case 'T': return levels.top;
    case 'b': return levels.low;
    case 'm': return levels.key;
    case 't': return levels.high;
    default: break;
    }
    double a;
    // After a target that follows the stylized contour, every relative code takes the stylized
    // value at this frame instead of a step from the previous value.
    if (p.follow_stylized) {
        a = stylized_value(t.frame);
    } else {
        switch (t.value_code) {
        // E.g. previous 5.0 and low 4.6: 'd' gives 0.25 × 4.6 + 0.75 × 5.0 = 4.9, a quarter of the
        // way down.
        case 'd': a = 0.25 * levels.low + 0.75 * p.value; break;
        case 'h': a = (levels.high + p.value) / 2; break;
        case 'l': a = (levels.low + p.value) / 2; break;
        case 's': a = p.value; break;
        case 'u': a = 0.25 * levels.high + 0.75 * p.value; break;
        default: a = stylized_value(t.frame); break;
        }
    }
    // Without a stylized value (unvoiced frame or open run), the fallbacks are tried in order: the
    // generated value, then interpolation between the nearest voiced frames on both sides, then
    // the one side found, then the key.
    if (a == lzero) {
        a = t.frame < input_lf0.size() ? input_lf0[t.frame] : lzero;
        if (a == lzero) {
            std::uint64_t before = t.frame, after = t.frame + 1;
            bool has_before = false, has_after = false;
            while (before-- > 0)
                if (voiced(before)) {
                    has_before = true;
                    break;
                }
            for (; after < input_lf0.size(); ++after)
                if (voiced(after)) {
                    has_after = true;
                    break;
                }
            if (has_before && has_after)
                a = interpolate_linear(t.frame, before, input_lf0[before], after, input_lf0[after]);
            else if (has_before)
                a = input_lf0[before];
            else if (has_after)
                a = input_lf0[after];
        }
        if (a == lzero) a = levels.key;
    }
    // Relative results are held between low and top; the max keeps the range valid if top is below
    // low.
    return std::clamp(a, levels.low, std::max(levels.low, levels.top));
}

// A whole run is stylized once, when closed, and cached in stylized_lf0; frames not yet stylized
// hold -1e10 there, so that value is never taken as cached.
double pitch_contour_editor::stylized_value(std::uint64_t i) {
    if (!voiced(i)) return lzero;
    if (i < stylized_lf0.size() && stylized_lf0[i] != lzero) return stylized_lf0[i];
    const voiced_run& r = voiced_runs[frame_runs[i]];
    // An open run may still grow, so it is not stylized yet.
    if (!r.closed) return lzero;
    const std::vector<double> s = stylize_voiced_run(
        threshold, std::vector<double>(input_lf0.begin() + r.start, input_lf0.begin() + r.start + r.length));
    if (stylized_lf0.size() < r.start + r.length) stylized_lf0.resize(r.start + r.length, lzero);
    std::copy(s.begin(), s.end(), stylized_lf0.begin() + r.start);
    return stylized_lf0[i];
}

void pitch_contour_editor::apply_placed_targets() {
    while (!placed_targets.empty()) {
        pitch_target& t = placed_targets.front();
        // A stylized-value target on a voiced frame of an open run waits, and every target behind
        // it waits too, keeping queue order.
        if (voiced(t.frame) && t.value_code == 'x' && !voiced_runs[frame_runs[t.frame]].closed) return;
        t.value = target_value(last_target, t);
        if (target_lf0.size() < t.frame + 1) target_lf0.resize(t.frame + 1, lzero);
        // The ramp covers voiced frames only, and unvoiced frames between keep their value; e.g.
        // previous 5.0 at frame 10 and this target 5.2 at 14 give slope 0.05 and 5.05, 5.10, 5.15
        // at frames 11–13.
        if (!t.no_ramp && t.frame > last_target.frame) {
            const double slope = (t.value - last_target.value) / double(t.frame - last_target.frame);
            for (std::uint64_t j = last_target.frame + 1; j < t.frame; ++j)
                if (voiced(j)) target_lf0[j] = last_target.value + slope * double(j - last_target.frame);
        }
        target_lf0[t.frame] = t.value;
        // This target becomes the start of the next ramp and the base of the next relative value.
        last_target = t;
        placed_targets.pop_front();
    }
}

void pitch_contour_editor::extend_output() {
    if (output_lf0.size() >= target_lf0.size()) return;
    for (std::size_t i = output_lf0.size(); i < target_lf0.size() && i < input_lf0.size(); ++i) {
        if (voiced(i) && target_lf0[i] != lzero) {
            const double a = stylized_value(i);
            // Stops at a frame whose run has no stylized contour yet; the next call resumes from
            // there.
            if (a == lzero) return;
            // Keeps the generated detail around the target line; e.g. generated 5.30, stylized
            // 5.25 and target 5.40 give 5.45.
            output_lf0.push_back(input_lf0[i] - a + target_lf0[i]);
        } else {
            output_lf0.push_back(input_lf0[i]);
        }
    }
    // Past the target contour, generated frames are copied only while no target is waiting to
    // start.
    if (!target_pending)
        for (std::size_t i = output_lf0.size(); i < input_lf0.size(); ++i) output_lf0.push_back(input_lf0[i]);
}

void pitch_contour_editor::finish_run() {
    apply_placed_targets();
    // The target contour is held at its last value to the run's end when several conditions meet.
    // The last target must follow the stylized contour and lie inside the run just closed, short
    // of its last frame. Its label's item's parent in "SylStructure" must have no next item, and
    // neither may that parent's parent in "Phrase". The run's tail is then edited instead of
    // copied.
    if (!target_lf0.empty() && last_target.follow_stylized && !voiced_runs.empty() && voiced(last_target.frame)) {
        const voiced_run& r = voiced_runs.back();
        const std::uint64_t f = last_target.frame;
        if (r.start <= f && f + 1 < r.start + r.length && last_target.last_label != nullptr &&
            last_target.last_label->item != nullptr) {
            const item& syllable = last_target.last_label->item->get_in_relation("SylStructure").get_parent();
            if (syllable.next() == nullptr && syllable.get_parent().get_in_relation("Phrase").next() == nullptr)
                target_lf0.resize(r.start + r.length, target_lf0.back());
        }
    }
    extend_output();
}

}  // namespace Orvanel
