/*
 * Turns a skin text into pictures on a Canvas. CollectLines first flattens the text and its
 * includes into labelled lines, so a bad include fails before any drawing; RunLines then splits
 * each line into words and RunLine carries out the command. The Do functions read their numbers
 * and paint from a Words cursor, convert units to pixels, and hand a box, an inside test and a
 * colour function to PaintShape. A State carries scales, offset, colours and groups from line to
 * line, so order matters: a canvas before shapes, a colour or group before its use.
 */
#include "description.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;

// The lines stay as text and are split again on each use, which is why a $NAME inside resolves to
// the colour in force at that moment. The first half of a pair is the "name:number" label, kept so
// that an error inside a group points at the line where it was written.
struct Group {
    std::vector<std::pair<std::string, std::string>> lines;  // line number, text
};

// Lives for one RunDescription call. Both scales are 0 until the canvas command has run, so
// anything that converts to pixels has to wait for it; RunLine enforces that for shapes, noise and
// clip.
struct State {
    Canvas* canvas;
    double scaleX = 0;  // pixels per unit
    double scaleY = 0;
    int unitsW = 240;
    int unitsH = 125;
    std::map<std::string, Colour> colours;
    std::map<std::string, Group> groups;
    double dx = 0;  // offset of the group being drawn, units
    double dy = 0;
    int depth = 0;
    std::string error;
    bool located = false;  // error already names its line
};

// A cursor over the words of one line. The Take functions advance next as they read, so whatever
// lies beyond it after a command is surplus.
struct Words {
    std::vector<std::string> items;
    size_t next = 0;
    bool done() const { return next >= items.size(); }
};

// Keeps the first message and ignores later ones, so the error closest to the cause survives. It
// always returns false, which lets callers write "return Fail(...)".
bool Fail(State* s, const std::string& what) {
    if (s->error.empty()) s->error = what;
    return false;
}

bool TakeWord(State* s, Words* w, std::string* out, const char* what) {
    if (w->done()) return Fail(s, std::string("missing ") + what);
    *out = w->items[w->next++];
    return true;
}

// Accepts a word only if strtod consumes it whole and the result is finite: "12" passes, while
// "12px", "nan" and the overflowing "1e999" are refused. Later geometry can therefore count on
// finite input.
bool TakeNumber(State* s, Words* w, double* out, const char* what) {
    std::string word;
    if (!TakeWord(s, w, &word, what)) return false;
    char* end = nullptr;
    *out = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != 0 || !std::isfinite(*out)) return Fail(s, std::string("bad ") + what + " '" + word + "'");
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts $NAME, #rrggbb or #rrggbbaa. A missing alpha stays at 1, so "#ff8000" gives 1, 128/255
// (about 0.502), 0 and 1.
bool ParseColour(State* s, const std::string& word, Colour* out) {
    if (!word.empty() && word[0] == '$') {
        auto found = s->colours.find(word.substr(1));
        if (found == s->colours.end()) return Fail(s, "unknown colour '" + word + "'");
        *out = found->second;
        return true;
    }
    // Besides fixing the format, these lengths leave an even number of characters after the '#',
    // so word[i + 1] below stays inside the string, and at most four pairs go into parts.
    if (word.size() != 7 && word.size() != 9) return Fail(s, "bad colour '" + word + "'");
    if (word[0] != '#') return Fail(s, "bad colour '" + word + "'");
    float parts[4] = {0, 0, 0, 1};
    for (size_t i = 1, k = 0; i < word.size(); i += 2, ++k) {
        int hi = HexDigit(word[i]);
        int lo = HexDigit(word[i + 1]);
        if (hi < 0 || lo < 0) return Fail(s, "bad colour '" + word + "'");
        parts[k] = (hi * 16 + lo) / 255.0f;
    }
    *out = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}

bool TakeColour(State* s, Words* w, Colour* out) {
    std::string word;
    return TakeWord(s, w, &word, "colour") && ParseColour(s, word, out);
}

// Blends the four channels, alpha included, in a straight line. Clamping t gives points beyond the
// gradient's box the nearest end colour instead of values outside the range of the two colours.
Colour Mix(const Colour& a, const Colour& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {static_cast<float>(a.r + (b.r - a.r) * t), static_cast<float>(a.g + (b.g - a.g) * t),
            static_cast<float>(a.b + (b.b - a.b) * t), static_cast<float>(a.a + (b.a - a.a) * t)};
}

// A paint: a flat colour, a gradient across the shape's bounds, or a stroke of some width.
struct Paint {
    bool stroke = false;
    double width = 0;  // pixels
    PaintAt at;
};

// Reads the paint words and builds the colour function, which is given pixel positions. The caller
// must have worked out bounds in pixels first, because a gradient stores them by value. The
// keywords cannot clash with named colours, since those need a leading '$'.
bool TakePaint(State* s, Words* w, const Box& bounds, Paint* paint) {
    std::string word;
    if (!TakeWord(s, w, &word, "paint")) return false;
    if (word == "stroke") {
        double width;
        Colour c;
        if (!TakeNumber(s, w, &width, "stroke width") || !TakeColour(s, w, &c)) return false;
        paint->stroke = true;
        // A stroke has one width for both directions, taken from the horizontal scale even where
        // scaleY differs.
        paint->width = width * s->scaleX;
        paint->at = [c](double, double) { return c; };
        return true;
    }
    if (word == "vgrad" || word == "hgrad") {
        Colour a, b;
        if (!TakeColour(s, w, &a) || !TakeColour(s, w, &b)) return false;
        bool vertical = word == "vgrad";
        paint->at = [a, b, bounds, vertical](double x, double y) {
            // The position runs from 0 at the top or left edge to 1 at the opposite one: with a
            // top of 10 and a bottom of 50, y = 20 gives 0.25. The tiny minimum keeps a box of
            // zero height or width from dividing by zero.
            double t = vertical ? (y - bounds.top) / std::max(1e-9, bounds.bottom - bounds.top)
                                : (x - bounds.left) / std::max(1e-9, bounds.right - bounds.left);
            return Mix(a, b, t);
        };
        return true;
    }
    Colour c;
    if (!ParseColour(s, word, &c)) return false;
    paint->at = [c](double, double) { return c; };
    return true;
}

// ---- geometry -------------------------------------------------------------------------------------

double X(State* s, double units) { return (units + s->dx) * s->scaleX; }
double Y(State* s, double units) { return (units + s->dy) * s->scaleY; }

bool InRoundRect(double x, double y, const Box& b, double r) {
    // The left and top edges belong to the box and the right and bottom ones do not, so a point on
    // the edge shared by two adjoining boxes falls in just one of them. A box turned inside out
    // contains no point at all, which DoRect relies on for thick strokes.
    if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return false;
    // Capping the radius at half the shorter side keeps the clamp ranges below from being
    // inverted, which std::clamp does not allow. An oversized radius thus gives fully rounded
    // ends.
    r = std::min({r, (b.right - b.left) / 2, (b.bottom - b.top) / 2});
    if (r <= 0) return true;
    // The nearest point of the box shrunk by r: along the straight sides and in the middle the
    // distance to it is at most r, so the test only bites in the corners. For a box from 0 to 10
    // with r = 3, (1, 1) clamps to (3, 3) with a squared distance of 8, inside 9; (0, 0) gives 18
    // and is outside.
    double cx = std::clamp(x, b.left + r, b.right - r);
    double cy = std::clamp(y, b.top + r, b.bottom - r);
    double ddx = x - cx, ddy = y - cy;
    return ddx * ddx + ddy * ddy <= r * r;
}

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    // Besides avoiding a division by zero, this makes a radius of zero or less an empty shape, so
    // a stroke wider than the ellipse loses its hole and comes out solid.
    if (rx <= 0 || ry <= 0) return false;
    double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1.0;
}

double SegmentDistance(double x, double y, double x1, double y1, double x2, double y2) {
    double vx = x2 - x1, vy = y2 - y1;
    double len2 = vx * vx + vy * vy;
    // Projects the point onto the segment and clamps to its ends, so points beyond an end measure
    // to that end; this is what rounds the caps of a line. A segment of zero length uses its
    // single point and draws as a dot.
    double t = len2 > 0 ? std::clamp(((x - x1) * vx + (y - y1) * vy) / len2, 0.0, 1.0) : 0.0;
    double px = x1 + t * vx - x, py = y1 + t * vy - y;
    return std::sqrt(px * px + py * py);
}

// Non-zero winding: edges passing the point's height on one side of it add or subtract one by
// direction. In the square (0,0) (4,0) (4,4) (0,4), the point (1,1) counts only the edge at x = 4,
// whose cross is 12, giving 1; for (5,1) that cross is -4 and the sum stays 0.
bool InPolygon(double x, double y, const std::vector<double>& pts) {
    int winding = 0;
    size_t n = pts.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        double x1 = pts[2 * i], y1 = pts[2 * i + 1];
        double x2 = pts[2 * ((i + 1) % n)], y2 = pts[2 * ((i + 1) % n) + 1];
        double cross = (x2 - x1) * (y - y1) - (x - x1) * (y2 - y1);
        // One end is compared with <= and the other with >, so a vertex exactly at the point's
        // height is not counted for both edges that meet there, and horizontal edges never count.
        if (y1 <= y) {
            if (y2 > y && cross > 0) ++winding;
        } else if (y2 <= y && cross < 0) {
            --winding;
        }
    }
    return winding != 0;
}

Box Grow(const Box& b, double by) { return {b.left - by, b.top - by, b.right + by, b.bottom + by}; }

// ---- commands -------------------------------------------------------------------------------------

bool DoRect(State* s, Words* w, bool rounded) {
    double x, y, wd, ht, r = 0;
    if (!TakeNumber(s, w, &x, "x") || !TakeNumber(s, w, &y, "y") || !TakeNumber(s, w, &wd, "width") ||
        !TakeNumber(s, w, &ht, "height") || (rounded && !TakeNumber(s, w, &r, "radius"))) {
        return false;
    }
    Box b = {X(s, x), Y(s, y), X(s, x + wd), Y(s, y + ht)};
    double radius = r * s->scaleX;
    Paint paint;
    if (!TakePaint(s, w, b, &paint)) return false;
    if (paint.stroke) {
        double sw = paint.width;
        // The stroke is the outer shape minus the same shape moved in by the width, with the
        // radius reduced by as much to keep the band even around the corners. If the width exceeds
        // half the box, inner is inverted, contains nothing, and the whole box is filled.
        Box inner = {b.left + sw, b.top + sw, b.right - sw, b.bottom - sw};
        double innerRadius = std::max(0.0, radius - sw);
        PaintShape(s->canvas, b,
                   [=](double px, double py) {
                       return InRoundRect(px, py, b, radius) && !InRoundRect(px, py, inner, innerRadius);
                   },
                   paint.at);
    } else {
        PaintShape(s->canvas, b, [=](double px, double py) { return InRoundRect(px, py, b, radius); }, paint.at);
    }
    return true;
}

bool DoEllipse(State* s, Words* w, bool circle) {
    double cx, cy, rx, ry;
    if (!TakeNumber(s, w, &cx, "centre x") || !TakeNumber(s, w, &cy, "centre y") || !TakeNumber(s, w, &rx, "radius")) {
        return false;
    }
    if (circle) {
        ry = rx;
    } else if (!TakeNumber(s, w, &ry, "vertical radius")) {
        return false;
    }
    // Each radius takes the scale of its own axis, so a circle in units becomes an ellipse in
    // pixels when the two scales differ.
    double pcx = X(s, cx), pcy = Y(s, cy), prx = rx * s->scaleX, pry = ry * s->scaleY;
    Box b = {pcx - prx, pcy - pry, pcx + prx, pcy + pry};
    Paint paint;
    if (!TakePaint(s, w, b, &paint)) return false;
    if (paint.stroke) {
        // Half the stroke lies on either side of the path, so the box must grow by that half or
        // the outer part would fall beyond it.
        double h = paint.width / 2;
        PaintShape(s->canvas, Grow(b, h),
                   [=](double px, double py) {
                       return InEllipse(px, py, pcx, pcy, prx + h, pry + h) &&
                              !InEllipse(px, py, pcx, pcy, prx - h, pry - h);
                   },
                   paint.at);
    } else {
        PaintShape(s->canvas, b, [=](double px, double py) { return InEllipse(px, py, pcx, pcy, prx, pry); },
                   paint.at);
    }
    return true;
}

bool DoLine(State* s, Words* w) {
    double x1, y1, x2, y2, width;
    Colour c;
    if (!TakeNumber(s, w, &x1, "x1") || !TakeNumber(s, w, &y1, "y1") || !TakeNumber(s, w, &x2, "x2") ||
        !TakeNumber(s, w, &y2, "y2") || !TakeNumber(s, w, &width, "width") || !TakeColour(s, w, &c)) {
        return false;
    }
    double ax = X(s, x1), ay = Y(s, y1), bx = X(s, x2), by = Y(s, y2), h = width * s->scaleX / 2;
    Box b = {std::min(ax, bx) - h, std::min(ay, by) - h, std::max(ax, bx) + h, std::max(ay, by) + h};
    PaintShape(s->canvas, b, [=](double px, double py) { return SegmentDistance(px, py, ax, ay, bx, by) <= h; },
               [c](double, double) { return c; });
    return true;
}

bool DoArc(State* s, Words* w) {
    double cx, cy, r, from, to, width;
    Colour c;
    if (!TakeNumber(s, w, &cx, "centre x") || !TakeNumber(s, w, &cy, "centre y") || !TakeNumber(s, w, &r, "radius") ||
        !TakeNumber(s, w, &from, "start angle") || !TakeNumber(s, w, &to, "end angle") ||
        !TakeNumber(s, w, &width, "width") || !TakeColour(s, w, &c)) {
        return false;
    }
    // After the swap the arc runs from the smaller angle to the larger. To cross 0 degrees, write
    // 350 to 370: giving 350 and 10 draws the long way, from 10 to 350.
    if (to < from) std::swap(from, to);
    double pcx = X(s, cx), pcy = Y(s, cy), pr = r * s->scaleX, h = width * s->scaleX / 2;
    double a0 = from * PI / 180, a1 = to * PI / 180;
    // The centres of the two round caps. Sine is subtracted because pixel y grows downwards while
    // angles run counter-clockwise; ddy below is flipped for the same reason.
    double e0x = pcx + pr * std::cos(a0), e0y = pcy - pr * std::sin(a0);
    double e1x = pcx + pr * std::cos(a1), e1y = pcy - pr * std::sin(a1);
    Box b = {pcx - pr - h, pcy - pr - h, pcx + pr + h, pcy + pr + h};
    PaintShape(s->canvas, b,
               [=](double px, double py) {
                   double ddx = px - pcx, ddy = pcy - py;
                   double d = std::sqrt(ddx * ddx + ddy * ddy);
                   if (std::fabs(d - pr) <= h) {
                       double a = std::atan2(ddy, ddx);
                       // atan2 answers between -PI and PI, but the arc may be given beyond that,
                       // so the angle is also tried a full turn lower and higher. For an arc from
                       // 270 to 450 degrees, a point directly to the right has angle 0 and matches
                       // as 360. Together the three tries span -540 to 540 degrees.
                       for (int k = -1; k <= 1; ++k) {
                           double t = a + k * 2 * PI;
                           if (t >= a0 && t <= a1) return true;
                       }
                   }
                   return std::hypot(px - e0x, py - e0y) <= h || std::hypot(px - e1x, py - e1y) <= h;
               },
               [c](double, double) { return c; });
    return true;
}

bool DoPoly(State* s, Words* w) {
    // The points follow the paint after a ':'; find it first so the paint sees the bounds.
    size_t colon = w->next;
    while (colon < w->items.size() && w->items[colon] != ":") ++colon;
    if (colon >= w->items.size()) return Fail(s, "poly needs ':' before its points");
    std::vector<double> pts;
    for (size_t i = colon + 1; i < w->items.size(); ++i) {
        // Wraps a single word in its own cursor so that TakeNumber can apply its usual checks and
        // messages.
        Words one{{w->items[i]}, 0};
        double v;
        if (!TakeNumber(s, &one, &v, "point")) return false;
        // The count so far tells the axis: an even count means an x comes next, an odd one a y.
        pts.push_back(((pts.size() % 2) == 0) ? X(s, v) : Y(s, v));
    }
    if (pts.size() < 6 || pts.size() % 2 != 0) return Fail(s, "poly needs at least three x y points");
    // Starts inverted, so the first point replaces all four sides.
    Box b = {1e300, 1e300, -1e300, -1e300};
    for (size_t i = 0; i < pts.size(); i += 2) {
        b = {std::min(b.left, pts[i]), std::min(b.top, pts[i + 1]), std::max(b.right, pts[i]),
             std::max(b.bottom, pts[i + 1])};
    }
    // The paint gets a copy of just the words before the ':', so it cannot run on into the points;
    // surplus words there are checked here, as RunLine does not see this copy.
    Words paintWords{std::vector<std::string>(w->items.begin() + w->next, w->items.begin() + colon), 0};
    Paint paint;
    if (!TakePaint(s, &paintWords, b, &paint)) return false;
    if (paint.stroke) return Fail(s, "poly is filled only; use lines for its outline");
    if (!paintWords.done()) return Fail(s, "unexpected '" + paintWords.items[paintWords.next] + "'");
    // The points were read by index, so the cursor has to be moved to the end or RunLine would
    // report them as unexpected.
    w->next = w->items.size();
    PaintShape(s->canvas, b, [pts](double px, double py) { return InPolygon(px, py, pts); }, paint.at);
    return true;
}

bool DoGear(State* s, Words* w) {
    double cx, cy, outer, inner, teeth;
    if (!TakeNumber(s, w, &cx, "centre x") || !TakeNumber(s, w, &cy, "centre y") ||
        !TakeNumber(s, w, &outer, "outer radius") || !TakeNumber(s, w, &inner, "inner radius") ||
        !TakeNumber(s, w, &teeth, "teeth")) {
        return false;
    }
    // The fraction is dropped before the range check, so 12.9 gives 12 teeth.
    int n = static_cast<int>(teeth);
    if (n < 3 || n > 64) return Fail(s, "a gear has 3 to 64 teeth");
    double pcx = X(s, cx), pcy = Y(s, cy), ro = outer * s->scaleX, ri = inner * s->scaleX;
    std::vector<double> pts;
    double step = 2 * PI / n;
    // Each tooth: rising flank, flat top, falling flank; the top a little narrower than the root.
    const double marks[4][2] = {{-0.28, 0}, {-0.18, 1}, {0.18, 1}, {0.28, 0}};
    for (int k = 0; k < n; ++k) {
        for (const auto& m : marks) {
            double a = (k + m[0]) * step;
            double r = m[1] > 0 ? ro : ri;
            pts.push_back(pcx + r * std::cos(a));
            pts.push_back(pcy - r * std::sin(a));
        }
    }
    Box b = {pcx - ro, pcy - ro, pcx + ro, pcy + ro};
    Paint paint;
    if (!TakePaint(s, w, b, &paint)) return false;
    PaintShape(s->canvas, b,
               [=](double px, double py) { return InPolygon(px, py, pts) || InEllipse(px, py, pcx, pcy, ri, ri); },
               paint.at);
    return true;
}

bool DoNoise(State* s, Words* w) {
    double x, y, wd, ht, amount, seed;
    if (!TakeNumber(s, w, &x, "x") || !TakeNumber(s, w, &y, "y") || !TakeNumber(s, w, &wd, "width") ||
        !TakeNumber(s, w, &ht, "height") || !TakeNumber(s, w, &amount, "amount") || !TakeNumber(s, w, &seed, "seed")) {
        return false;
    }
    AddNoise(s->canvas, {X(s, x), Y(s, y), X(s, x + wd), Y(s, y + ht)}, amount, static_cast<unsigned>(seed));
    return true;
}

// The clip is stored in pixels and replaces the previous one instead of being intersected with it.
// A clip set inside a group moves with the group's offset but stays in force afterwards, since
// "use" restores the offset alone.
bool DoClip(State* s, Words* w) {
    if (!w->done() && w->items[w->next] == "none") {
        ++w->next;
        s->canvas->clip = {0, 0, static_cast<double>(s->canvas->width), static_cast<double>(s->canvas->height)};
        return true;
    }
    double x, y, wd, ht;
    if (!TakeNumber(s, w, &x, "x") || !TakeNumber(s, w, &y, "y") || !TakeNumber(s, w, &wd, "width") ||
        !TakeNumber(s, w, &ht, "height")) {
        return false;
    }
    s->canvas->clip = {X(s, x), Y(s, y), X(s, x + wd), Y(s, y + ht)};
    return true;
}

Words Split(const std::string& line) {
    Words w;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        // CollectLines leaves a '#' followed by some other white space, such as the carriage
        // return of a CRLF line; here it stands as a word of its own and still ends the line.
        if (word[0] == '#' && word.size() == 1) break;
        w.items.push_back(word);
    }
    return w;
}

// Declared ahead because the two call each other: RunLine runs a group's lines through RunLines.
bool RunLines(State* s, const std::vector<std::pair<std::string, std::string>>& lines);

// Needs at least one word in w, which RunLines ensures by skipping blank lines. The lines and
// index are there for "define", which reads ahead and moves index to its "end" line so that the
// caller's loop continues after it.
bool RunLine(State* s, Words* w, const std::vector<std::pair<std::string, std::string>>& lines, size_t* index) {
    std::string verb = w->items[w->next++];
    bool ok = false;
    if (verb == "canvas" || verb == "units") {
        double a, b;
        if (!TakeNumber(s, w, &a, "width") || !TakeNumber(s, w, &b, "height")) return false;
        if (a < 1 || b < 1 || a > 4096 || b > 4096) return Fail(s, "size out of range");
        if (verb == "canvas") {
            // A width of 0 marks a canvas not yet started, here and in the other checks.
            if (s->canvas->width != 0) return Fail(s, "canvas given twice");
            // `canvas W H transparent`: only the shapes cover it (an icon); a skin is opaque.
            bool transparent = false;
            if (!w->done()) {
                std::string option = w->items[w->next++];
                if (option != "transparent") return Fail(s, "unknown canvas option '" + option + "'");
                transparent = true;
            }
            StartCanvas(s->canvas, static_cast<int>(a), static_cast<int>(b), transparent);
        } else {
            s->unitsW = static_cast<int>(a);
            s->unitsH = static_cast<int>(b);
        }
        // Runs after either command, so units may come before or after the canvas; later units
        // affect only what is drawn from then on. A 480 by 250 canvas on the default grid gives 2
        // pixels per unit both ways.
        if (s->canvas->width != 0) {
            s->scaleX = static_cast<double>(s->canvas->width) / s->unitsW;
            s->scaleY = static_cast<double>(s->canvas->height) / s->unitsH;
        }
        ok = true;
    } else if (verb == "color") {
        std::string name;
        Colour c;
        if (!TakeWord(s, w, &name, "colour name") || !TakeColour(s, w, &c)) return false;
        // Stores the resolved value, so a colour defined from $OTHER does not follow later changes
        // to OTHER. Giving a name again replaces its colour.
        s->colours[name] = c;
        ok = true;
    } else if (verb == "define") {
        std::string name;
        if (!TakeWord(s, w, &name, "group name")) return false;
        Group group;
        size_t i = *index + 1;
        // The body is only gathered here; apart from the check for a nested "define", mistakes in
        // it surface when the group is used.
        for (; i < lines.size(); ++i) {
            Words inner = Split(lines[i].second);
            if (!inner.done() && inner.items[0] == "end") break;
            if (!inner.done() && inner.items[0] == "define") return Fail(s, "groups do not nest");
            group.lines.push_back(lines[i]);
        }
        if (i >= lines.size()) return Fail(s, "define " + name + " has no end");
        s->groups[name] = group;
        *index = i;
        ok = true;
    } else if (verb == "use") {
        std::string name;
        double ox, oy;
        if (!TakeWord(s, w, &name, "group name") || !TakeNumber(s, w, &ox, "dx") || !TakeNumber(s, w, &oy, "dy")) {
            return false;
        }
        auto found = s->groups.find(name);
        if (found == s->groups.end()) return Fail(s, "unknown group '" + name + "'");
        // Nine levels of use are allowed, at depths 0 to 8. This also stops a group that uses
        // itself, directly or through another.
        if (s->depth > 8) return Fail(s, "groups used too deep");
        double keepX = s->dx, keepY = s->dy;
        // Offsets add up through nested uses: a group placed at 10 that uses another at 5 draws
        // the inner one at 15. The old values are put back even when the group fails.
        s->dx += ox;
        s->dy += oy;
        ++s->depth;
        // The stored lines are passed by reference and must not change while they run. They
        // cannot, because "define" is refused inside a group body.
        ok = RunLines(s, found->second.lines);
        --s->depth;
        s->dx = keepX;
        s->dy = keepY;
        return ok;
    } else {
        if (s->canvas->width == 0) return Fail(s, "'canvas W H' must come before any shape");
        if (verb == "rect") ok = DoRect(s, w, false);
        else if (verb == "round") ok = DoRect(s, w, true);
        else if (verb == "ellipse") ok = DoEllipse(s, w, false);
        else if (verb == "circle") ok = DoEllipse(s, w, true);
        else if (verb == "line") ok = DoLine(s, w);
        else if (verb == "arc") ok = DoArc(s, w);
        else if (verb == "poly") ok = DoPoly(s, w);
        else if (verb == "gear") ok = DoGear(s, w);
        else if (verb == "noise") ok = DoNoise(s, w);
        else if (verb == "clip") ok = DoClip(s, w);
        else return Fail(s, "unknown command '" + verb + "'");
    }
    if (ok && !w->done()) return Fail(s, "unexpected '" + w->items[w->next] + "'");
    return ok;
}

bool RunLines(State* s, const std::vector<std::pair<std::string, std::string>>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        Words w = Split(lines[i].second);
        if (w.done()) continue;
        if (!RunLine(s, &w, lines, &i)) {
            // The innermost RunLines adds the label, so a failure inside a group names the line in
            // the group; located then keeps the enclosing calls from putting the "use" line in
            // front as well.
            if (!s->located) s->error = lines[i].first + ": " + s->error;
            s->located = true;
            return false;
        }
    }
    return true;
}

// Splits a text into labelled lines, comments removed, with "include NAME" replaced by the lines
// of that file.
bool CollectLines(const std::string& name, const std::string& text, const IncludeLoader& load, int depth,
                  std::vector<std::pair<std::string, std::string>>* lines, std::string* error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        size_t hash = line.find('#');
        while (hash != std::string::npos) {
            // A '#' directly followed by anything else is kept and the search moves on, so colours
            // such as #ff8000 survive while a later "# note" on the same line is cut.
            if (hash + 1 >= line.size() || line[hash + 1] == ' ' || line[hash + 1] == '\t') {
                line.erase(hash);
                break;
            }
            hash = line.find('#', hash + 1);
        }
        std::string label = name + ":" + std::to_string(number);
        Words w = Split(line);
        if (!w.done() && w.items[0] == "include") {
            std::string included;
            if (w.items.size() != 2) {
                *error = label + ": include takes one file name";
                return false;
            }
            // The depth test comes first, so a file that includes itself stops after four levels
            // without another load.
            if (depth >= 4 || !load(w.items[1], &included)) {
                *error = label + ": cannot include '" + w.items[1] + "'";
                return false;
            }
            if (!CollectLines(w.items[1], included, load, depth + 1, lines, error)) return false;
            continue;
        }
        // Blank lines are kept too; RunLines skips them. Included lines go into the same list at
        // the place of the include, so a group may begin in one file and end in another.
        lines->emplace_back(label, line);
    }
    return true;
}

}  // namespace

// The canvas must arrive with a width of 0, or its own "canvas" line is rejected as a second one.
// Drawing goes straight onto it, so after a failure it may hold part of the picture.
bool RunDescription(const std::string& name, const std::string& text, const IncludeLoader& load, Canvas* canvas,
                    std::string* error) {
    State s;
    s.canvas = canvas;
    std::vector<std::pair<std::string, std::string>> lines;
    if (!CollectLines(name, text, load, 0, &lines, error)) return false;
    if (!RunLines(&s, lines)) {
        *error = s.error;
        return false;
    }
    // Reached by a text that is empty or has only colours, units and definitions, none of which
    // need a canvas.
    if (canvas->width == 0) {
        *error = name + ": no 'canvas W H' line";
        return false;
    }
    return true;
}
