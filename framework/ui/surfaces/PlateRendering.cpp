/*
 * Renders a metal plate as an ARGB image: a drop shadow, a gradient body with bevelled corners, a
 * textured inner panel, lighting overlays and four screws. The panel's texture comes from
 * renderGrain, which draws a whole-pixel noise pass and then vector layers, all driven by one
 * seeded generator, so the plate image depends only on its size, scale, finish, variant, light
 * spot and corner cut. That seed is threaded by reference through every drawing step, and each
 * step's draws shift all the steps after it. The shadow layers, which do not depend on finish or
 * variant, are cached in a process-wide list guarded by a mutex. A generation counter on that list
 * lets clearPlateShadowLayers drop results from renders that were already running.
 */
#include "framework/ui/surfaces/PlateRendering.h"

#include "framework/ui/surfaces/LargeImageType.h"
#include "framework/ui/surfaces/RenderedImageBudget.h"
#include "framework/ui/surfaces/PathShadow.h"
#include "framework/ui/surfaces/RadialGradientFill.h"
#include "framework/ui/surfaces/Surfaces.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <mutex>

namespace corvel::mirel
{
namespace
{
// The plate is drawn in design units of 1/0.8 component unit, the unit its artwork was laid out in.
constexpr float designUnit = 0.8f;
constexpr float marginUnits = 32.0f;       // component units of shadow margin on every side
constexpr float marginDesign = 40.0f;      // the same margin in design units
constexpr float panelInset = 3.0f;         // the inner panel's inset from the plate's edge
// Width, in design units, of the bevel bands drawn along each chamfered corner.
constexpr float facetDepth = 2.5f;
// Distance, in design units, from each plate edge to a screw's centre.
constexpr float screwInset = 14.0f;

// With a variant, these give that variant's starting seed in plateSeed; the other two drive
// nextRandom's linear congruential step.
constexpr juce::uint32 seedBase = 1234567u;
constexpr juce::uint32 seedStride = 1640531535u;
constexpr juce::uint32 lcgMultiplier = 1664525u;
constexpr juce::uint32 lcgIncrement = 1013904223u;
constexpr float randomScale = 1.0f / 16777216.0f; // 2^-24: the state's top 24 bits as a fraction

// Grain.
constexpr float coarseCell = 34.0f;
// Grid cell sizes are in the grain's drawing units; renderGrain multiplies them by pixelsPerUnit
// to get pixel cells.
constexpr float fineCell = 7.0f;
constexpr float fineNoise = 0.07f;
constexpr float coarseNoise = 0.2f;
constexpr float pixelNoise = 0.08f;
// The blue channel takes 90% of the noise that red and green take in full.
constexpr float blueNoiseShare = 0.9f;
constexpr int blotches = 7;
constexpr int flowLines = 170;
constexpr int flowSteps = 260;
constexpr float flowStep = 3.0f;
constexpr float ringStep = 6.0f;
constexpr float ringReach = 80.0f;
constexpr float vortexGlow = 60.0f;
constexpr int scratches = 28;
constexpr juce::uint32 socketColour = 0xff050407;

// The centre of a swirl in grain units; the sign of spin sets which way it turns the flow.
struct Vortex
{
    float x, y, spin;
};

juce::Colour transparentBlack()
{
    return juce::Colour (0x00000000);
}

juce::Rectangle<float> disc (float cx, float cy, float radius)
{
    return { cx - radius, cy - radius, 2.0f * radius, 2.0f * radius };
}

// A radial gradient whose outer colour is reached at `radius`, because the second point lies that
// far to the right of the centre.
juce::ColourGradient radial (juce::Colour inner, juce::Point<float> centre, juce::Colour outer, float radius)
{
    return juce::ColourGradient (inner, centre, outer, centre.translated (radius, 0.0f), true);
}

/** The part of an area that a radial gradient fading out at `radius` can change. Beyond the radius the gradient is
    fully transparent, so filling only this part (with a unit to spare for edge coverage) gives the same pixels as
    filling the whole area, without blending transparency over every pixel.
*/
juce::Rectangle<float> withinReach (juce::Rectangle<float> area, juce::Point<float> centre, float radius)
{
    return area.getIntersection (disc (centre.x, centre.y, radius + 1.0f));
}

/** A closed four-point facet. */
juce::Path facet (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, juce::Point<float> d)
{
    juce::Path p;
    p.startNewSubPath (a);
    p.lineTo (b);
    p.lineTo (c);
    p.lineTo (d);
    p.closeSubPath();
    return p;
}

/** The per-column (or per-row) half of a grid sample: the cell index and the smoothstep weight. */
struct GridAxis
{
    std::vector<int> index;
    std::vector<float> weight;

    // Precomputes, for each pixel along one axis, its cell and smoothstep weight so that rows of
    // samples need no division. For example, with cell 7 and p 10: u is 1.4286, i is 1, f is
    // 0.4286, and the weight is 0.1837 × 2.1429 ≈ 0.3936.
    GridAxis (int pixels, float cell)
    {
        index.resize (static_cast<size_t> (pixels));
        weight.resize (static_cast<size_t> (pixels));

        for (int p = 0; p < pixels; ++p)
        {
            const auto u = static_cast<float> (p) / cell;
            const auto i = static_cast<int> (u);
            const auto f = u - static_cast<float> (i);
            index[static_cast<size_t> (p)] = i;
            weight[static_cast<size_t> (p)] = f * f * (3.0f - 2.0f * f);
        }
    }
};

// Bilinear blend of the four grid values around cell (i, j), with smoothstep weights su across and
// sv down. The grid is row-major with cols values per row, so i + 1 and j + 1 must still lie
// inside it.
float sampleAt (const NoiseGrid& grid, int i, int j, float su, float sv) noexcept
{
    const auto* row0 = grid.values.data() + static_cast<size_t> (j) * static_cast<size_t> (grid.cols);
    const auto* row1 = row0 + grid.cols;
    const auto r0 = row0[i] + (row0[i + 1] - row0[i]) * su;
    const auto r1 = row1[i] + (row1[i + 1] - row1[i]) * su;
    return r0 + (r1 - r0) * sv;
}

// Truncates after clamping, so 127.9 gives 127 and any negative value gives 0.
juce::uint8 channel (float value)
{
    // jlimit (0, 255, value), written as min and max so a loop of it needs no branches.
    return static_cast<juce::uint8> (static_cast<int> (std::min (std::max (value, 0.0f), 255.0f)));
}

/** One row of a grid's noise: within each grid cell the four corner values are fixed, so the interpolation across
    the cell is a loop over plain arrays that the compiler vectorises. Same operations in the same order as
    NoiseGrid::sample, so the same values.
*/
void sampleRow (const NoiseGrid& grid, const GridAxis& across, int j, float sv, float* out)
{
    const auto* row0 = grid.values.data() + static_cast<size_t> (j) * static_cast<size_t> (grid.cols);
    const auto* row1 = row0 + grid.cols;
    const auto width = across.index.size();
    const auto* su = across.weight.data();

    // Walks runs of pixels that share a cell, loading that cell's corner values and differences
    // once per run.
    for (size_t x0 = 0; x0 < width;)
    {
        const auto i = across.index[x0];
        auto x1 = x0 + 1;

        while (x1 < width && across.index[x1] == i)
            ++x1;

        const auto a0 = row0[i], d0 = row0[i + 1] - row0[i];
        const auto a1 = row1[i], d1 = row1[i + 1] - row1[i];

        for (auto x = x0; x < x1; ++x)
        {
            const auto r0 = a0 + d0 * su[x];
            const auto r1 = a1 + d1 * su[x];
            out[x] = r0 + (r1 - r0) * sv;
        }

        x0 = x1;
    }
}

/** Every pixel's colour of one grain row, from its column's share of the base gradient, its random draw and its
    two noise values. No pixel depends on another, so the loop vectorises.
*/
void shadePixels (const float* __restrict columnShare, float rowShare, const float* __restrict draws,
                  const float* __restrict nA, const float* __restrict nB, const std::array<float, 3>& first,
                  const std::array<float, 3>& middle, const std::array<float, 3>& far, size_t width,
                  juce::uint8* __restrict red, juce::uint8* __restrict green, juce::uint8* __restrict blue)
{
    const auto r0 = first[0], g0 = first[1], b0 = first[2];
    const auto r1 = middle[0], g1 = middle[1], b1 = middle[2];
    const auto r2 = far[0], g2 = far[1], b2 = far[2];

    for (size_t x = 0; x < width; ++x)
    {
        // columnShare stays below 0.55 and rowShare below 0.45, so t lies in [0, 1).
        const auto t = columnShare[x] + rowShare;

        // The two halves of the base gradient chosen by arithmetic rather than by a branch: near is exactly 1 or 0,
        // the colours are whole numbers, so each blend below gives exactly the value it picks.
        const auto near = static_cast<float> (t < 0.6f);
        // With t 0.3, near is 1 and amount is 0.5, giving halfway from first to middle. With t
        // 0.8, near is 0 and amount is 0.5, giving halfway from middle to far.
        const auto amount = near * (t / 0.6f) + (1.0f - near) * ((t - 0.6f) / 0.4f);
        // Each term is centred on zero, so f stays within ±0.175 and scales the base colour by
        // 0.825 to 1.175.
        const auto f = (nB[x] - 0.5f) * fineNoise + (nA[x] - 0.5f) * coarseNoise + (draws[x] - 0.5f) * pixelNoise;

        // When near is 1 this blends a to b; when near is 0 it blends b to c.
        const auto base = [near, amount] (float a, float b, float c)
        {
            const auto from = b + (a - b) * near;
            const auto to = c + (b - c) * near;
            return from + (to - from) * amount;
        };

        red[x] = channel (base (r0, r1, r2) * (1.0f + f));
        green[x] = channel (base (g0, g1, g2) * (1.0f + f));
        blue[x] = channel (base (b0, b1, b2) * (1.0f + blueNoiseShare * f));
    }
}

/** The grain's base pass, a row at a time: the random draws first (they depend on one another), then the noise
    rows, then every pixel's colour in one loop without dependencies between pixels.
*/
void writeBasePixels (juce::Image& image, const juce::Colour* p, const NoiseGrid& coarse, const NoiseGrid& fine,
                      juce::uint32& seed)
{
    const auto wp = image.getWidth();
    const auto hp = image.getHeight();
    const auto width = static_cast<size_t> (wp);
    // One axis table per grid and direction, shared by every row.
    const GridAxis coarseX (wp, coarse.cell), coarseY (hp, coarse.cell);
    const GridAxis fineX (wp, fine.cell), fineY (hp, fine.cell);

    const auto rgb = [] (juce::Colour c)
    {
        return std::array<float, 3> { static_cast<float> (c.getRed()), static_cast<float> (c.getGreen()),
                                      static_cast<float> (c.getBlue()) };
    };
    const auto first = rgb (p[0]), middle = rgb (p[1]), far = rgb (p[2]);

    std::vector<float> columnShare (width), draws (width), nA (width), nB (width);
    std::vector<juce::uint8> red (width), green (width), blue (width);

    for (size_t x = 0; x < width; ++x)
        columnShare[x] = (static_cast<float> (x) / static_cast<float> (wp)) * 0.55f;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < hp; ++y)
    {
        const auto yi = static_cast<size_t> (y);
        const auto rowShare = (static_cast<float> (y) / static_cast<float> (hp)) * 0.45f;

        // Takes width draws per row in row order, so this pass advances the seed by width × height
        // draws. Any change in image size shifts every later random layer.
        for (size_t x = 0; x < width; ++x)
            draws[x] = nextRandom (seed);

        sampleRow (coarse, coarseX, coarseY.index[yi], coarseY.weight[yi], nA.data());
        sampleRow (fine, fineX, fineY.index[yi], fineY.weight[yi], nB.data());

        shadePixels (columnShare.data(), rowShare, draws.data(), nA.data(), nB.data(), first, middle, far, width,
                     red.data(), green.data(), blue.data());

        auto* line = data.getLinePointer (y);

        // Writes through PixelRGB with pixelStride, so the image must be in RGB format, as
        // renderPlateImage creates it.
        for (size_t x = 0; x < width; ++x)
            reinterpret_cast<juce::PixelRGB*> (line + x * static_cast<size_t> (data.pixelStride))
                ->setARGB (255, red[x], green[x], blue[x]);
    }
}

/** Straight into the grain image (drawn at `pixelsPerUnit`), with the exact radial fill: large soft discs are the
    grain's dearest fills through JUCE's gradient filler. */
void drawBlotches (juce::Image& grain, float pixelsPerUnit, float gw, float gh, juce::Colour highlight,
                   juce::uint32& seed)
{
    // Three draws per blotch: a centre anywhere on the grain and a radius from 60 to 180 units.
    for (int b = 0; b < blotches; ++b)
    {
        const auto cx = nextRandom (seed) * gw;
        const auto cy = nextRandom (seed) * gh;
        const auto radius = 60.0f + nextRandom (seed) * 120.0f;
        // The fill is clipped to where the gradient can change pixels; outside that reach it is
        // fully transparent.
        fillRadialGradient (grain, pixelsPerUnit, withinReach ({ 0.0f, 0.0f, gw, gh }, { cx, cy }, radius),
                            radial (highlight.withAlpha (0.05f), { cx, cy }, highlight.withAlpha (0.0f), radius));
    }
}

void drawBrushedStrips (juce::Graphics& g, float gw, float gh, juce::uint32& seed)
{
    const auto lightStrip = juce::Colour::fromRGB (170, 170, 178).withAlpha (0.07f);
    const auto darkStrip = juce::Colours::black.withAlpha (0.28f);
    const auto faintStrip = juce::Colour::fromRGB (120, 120, 128).withAlpha (0.035f);
    const auto fibreColour = juce::Colour::fromRGB (225, 225, 232);

    // Strips start half a height above the grain and run to half a height below it. Each strip
    // climbs 0.22 units per unit of x and waves by up to 29 units, so strips that begin above the
    // top still cross the visible area.
    auto y0 = -0.5f * gh;

    // spacing is at least 5, so the loop always ends.
    for (int k = 0; y0 < 1.5f * gh; ++k)
    {
        const auto spacing = 5.0f + 22.0f * nextRandom (seed);
        const auto f1 = 0.003f + 0.003f * nextRandom (seed);
        const auto f2 = 0.011f + 0.008f * nextRandom (seed);
        const auto a1 = 10.0f + 16.0f * nextRandom (seed);
        const auto a2 = 2.0f + 3.0f * nextRandom (seed);
        const auto phase = 6.0f * nextRandom (seed);

        const auto wave = [&] (float x, float base)
        {
            // Two sine waves over a steady slope: a long, wide swell and a shorter ripple, both
            // offset by phase.
            return base + 0.22f * x + a1 * std::sin (f1 * x + phase) + a2 * std::sin (f2 * x + 2.0f * phase);
        };

        // Closed band: the upper edge runs left to right at y0, and the lower edge comes back
        // right to left at y0 + spacing.
        juce::Path strip;
        strip.startNewSubPath (-10.0f, wave (-10.0f, y0));
        for (auto x = -4.0f; x <= gw + 10.0f; x += 6.0f)
            strip.lineTo (x, wave (x, y0));
        for (auto x = gw + 10.0f; x >= -10.0f; x -= 6.0f)
            strip.lineTo (x, wave (x, y0 + spacing));
        strip.closeSubPath();

        // Colours cycle every four strips: light on 0, dark on 2 and faint on the odd ones.
        g.setColour (k % 4 == 0 ? lightStrip : (k % 4 == 2 ? darkStrip : faintStrip));
        g.fillPath (strip);

        // About one strip in five also gets a thin fibre stroked at a random depth inside it,
        // which takes three more draws.
        if (nextRandom (seed) < 0.22f)
        {
            const auto offset = nextRandom (seed) * spacing;
            juce::Path fibre;
            fibre.startNewSubPath (-10.0f, wave (-10.0f, y0 + offset));
            for (auto x = -4.0f; x <= gw + 10.0f; x += 6.0f)
                fibre.lineTo (x, wave (x, y0 + offset));

            const auto alpha = 0.08f + 0.1f * nextRandom (seed);
            const auto thickness = 0.5f + 0.8f * nextRandom (seed);
            g.setColour (fibreColour.withAlpha (alpha));
            g.strokePath (fibre, juce::PathStrokeType (thickness));
        }

        y0 += spacing;
    }
}

/** The direction of the flow at a point: the base drift bent by every vortex. It is worked out afresh at every
    step, so a line follows the local field rather than accumulating its earlier turns.
*/
juce::Point<float> flowDirection (float x, float y, const Vortex (&vortices)[4])
{
    constexpr juce::Point<float> drift { 1.0f, 0.15f };
    auto direction = drift;

    for (const auto& v : vortices)
    {
        const auto dx = x - v.x;
        const auto dy = y - v.y;
        // The pull falls off with squared distance; the 900 caps it at a vortex's centre at 2600 /
        // 900 ≈ 2.89.
        const auto k = 2600.0f / (dx * dx + dy * dy + 900.0f);
        // Adds the perpendicular (-dy, dx), scaled by spin, so each vortex turns the flow around
        // itself. For example, 30 units to the right of a spin +1 vortex, k is 2600 / 1800 ≈ 1.44
        // and y gains 1.44, so before normalising the direction is (1, 1.59).
        direction.x -= k * dy * v.spin / 30.0f;
        direction.y += k * dx * v.spin / 30.0f;
    }

    // Opposing vortices can cancel the drift exactly; a line then keeps the drift instead of dividing by zero.
    const auto length = direction.getDistanceFromOrigin();
    if (! (length > 1.0e-6f))
        direction = drift;

    return direction / direction.getDistanceFromOrigin();
}

void drawFlowLines (juce::Graphics& g, float gw, float gh, const Vortex (&vortices)[4], const juce::Colour* p,
                    juce::uint32& seed)
{
    for (int i = 0; i < flowLines; ++i)
    {
        auto x = -20.0f;
        // Starting heights are spread from 0.15 of the height above the grain to 0.15 below it, so
        // lines that the vortices bend still cover the edges.
        auto y = (static_cast<float> (i) / static_cast<float> (flowLines)) * 1.3f * gh - 0.15f * gh;

        juce::Path line;
        line.startNewSubPath (x, y);

        // A line stops after 260 steps of 3 units, or once it is 20 units past the right edge.
        for (int step = 0; step < flowSteps && x < gw + 20.0f; ++step)
        {
            const auto direction = flowDirection (x, y, vortices);
            x += flowStep * direction.x;
            y += flowStep * direction.y;
            line.lineTo (x, y);
        }

        // Every third line takes palette entry 4 and the others entry 3, each with one random
        // alpha draw.
        const auto colour = (i % 3 == 0 ? p[4] : p[3]).withAlpha (0.08f + 0.1f * nextRandom (seed));
        // A wide stroke at 30% of the alpha, then a thin one at full alpha, gives each line a soft
        // halo.
        g.setColour (colour.withMultipliedAlpha (0.3f));
        g.strokePath (line, juce::PathStrokeType (1.8f));
        g.setColour (colour);
        g.strokePath (line, juce::PathStrokeType (0.6f));
    }
}

void drawRings (juce::Graphics& g, const Vortex (&vortices)[4], juce::Colour highlight)
{
    for (const auto& v : vortices)
    {
        // Rings at radii 5, 11, … 77 fade linearly to nothing at ringReach; the ring at radius 41
        // has alpha (1 - 41/80) × 0.13 ≈ 0.063.
        for (auto radius = 5.0f; radius < ringReach; radius += ringStep)
        {
            g.setColour (highlight.withAlpha ((1.0f - radius / ringReach) * 0.13f));
            g.drawEllipse (disc (v.x, v.y, radius), 1.0f);
        }

        g.setGradientFill (radial (highlight.withAlpha (0.16f), { v.x, v.y }, highlight.withAlpha (0.0f), vortexGlow));
        g.fillEllipse (disc (v.x, v.y, vortexGlow));
    }
}

void drawDots (juce::Graphics& g, float gw, float gh, juce::Colour highlight)
{
    // The dots never touch one another, so one path filled once looks exactly like each dot filled alone.
    juce::Path dots;
    auto row = 0;

    // Staggered grid: rows 12 units apart, with odd rows shifted 7 units along, and dots 14 units
    // apart within a row.
    for (auto y = 6.0f; y < gh; y += 12.0f, ++row)
        for (auto x = 4.0f + 7.0f * static_cast<float> (row % 2); x < gw; x += 14.0f)
            dots.addEllipse (x - 0.55f, y - 0.55f, 1.1f, 1.1f);

    g.setColour (highlight.withAlpha (0.07f));
    g.fillPath (dots);
}

void drawScratches (juce::Graphics& g, float gw, float gh, juce::Colour highlight, juce::uint32& seed)
{
    for (int s = 0; s < scratches; ++s)
    {
        const auto sx = nextRandom (seed) * gw;
        const auto sy = nextRandom (seed) * gh;
        // The 2.2 power biases the lengths toward short ones, from 4 to 114 units.
        const auto length = 4.0f + 110.0f * std::pow (nextRandom (seed), 2.2f);
        // About 60% of scratches lean around -0.5 radians and the rest around 0.9, each within
        // ±0.6.
        const auto base = nextRandom (seed) < 0.6f ? -0.5f : 0.9f;
        const auto angle = base + (nextRandom (seed) - 0.5f) * 1.2f;
        // The control point sits at the midpoint, pushed sideways along the perpendicular by bend,
        // so each scratch curves gently.
        const auto bend = (nextRandom (seed) - 0.5f) * length * 0.25f;
        const auto c = std::cos (angle), sn = std::sin (angle);

        juce::Path scratch;
        scratch.startNewSubPath (sx, sy);
        scratch.quadraticTo (sx + 0.5f * length * c - bend * sn, sy + 0.5f * length * sn + bend * c,
                             sx + length * c, sy + length * sn);

        const auto alpha = 0.02f + 0.08f * nextRandom (seed);
        const auto thickness = 0.35f + 0.7f * nextRandom (seed);
        g.setColour (highlight.withAlpha (alpha));
        g.strokePath (scratch, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
    }
}
} // namespace

// The state's top 24 bits over 2^24 give a value in [0, 1); a shifted state of 8388608 gives 0.5.
float nextRandom (juce::uint32& state) noexcept
{
    state = state * lcgMultiplier + lcgIncrement;
    return static_cast<float> (state >> 8) * randomScale;
}

juce::uint32 plateSeed (int variant) noexcept
{
    // Variant 0 starts at seedBase, and each later variant steps back by seedStride. Unsigned
    // arithmetic wraps modulo 2^32, so any int variant gives a seed.
    return seedBase - static_cast<juce::uint32> (variant) * seedStride;
}

// Gives one random value per grid corner, taking cols × rows draws from the seed in row order. The
// two spare columns and rows keep i + 1 and j + 1 inside the grid for every pixel. For example,
// width 100 with cell 34 gives ceil(2.94) + 2 = 5 columns.
NoiseGrid::NoiseGrid (juce::uint32& seed, int imageWidth, int imageHeight, float cellSize)
    : cell (cellSize),
      cols (static_cast<int> (std::ceil (static_cast<float> (imageWidth) / cellSize)) + 2)
{
    const auto rows = static_cast<int> (std::ceil (static_cast<float> (imageHeight) / cellSize)) + 2;
    values.resize (static_cast<size_t> (cols) * static_cast<size_t> (rows));

    for (auto& v : values)
        v = nextRandom (seed);
}

float NoiseGrid::sample (float x, float y) const noexcept
{
    // Same cell and smoothstep weight as GridAxis, worked out for a single point.
    const auto u = x / cell, v = y / cell;
    const auto i = static_cast<int> (u), j = static_cast<int> (v);
    const auto fu = u - static_cast<float> (i), fv = v - static_cast<float> (j);
    return sampleAt (*this, i, j, fu * fu * (3.0f - 2.0f * fu), fv * fv * (3.0f - 2.0f * fv));
}

// An octagon made by cutting each corner of r at 45° by `cut`, traced clockwise from the start of
// the top edge.
juce::Path chamferedRect (juce::Rectangle<float> r, float cut)
{
    const auto x = r.getX(), y = r.getY(), right = r.getRight(), bottom = r.getBottom();
    juce::Path p;
    p.startNewSubPath (x + cut, y);
    p.lineTo (right - cut, y);
    p.lineTo (right, y + cut);
    p.lineTo (right, bottom - cut);
    p.lineTo (right - cut, bottom);
    p.lineTo (x + cut, bottom);
    p.lineTo (x, bottom - cut);
    p.lineTo (x, y + cut);
    p.closeSubPath();
    return p;
}

// width and height are in grain units, and the image holds them at pixelsPerUnit. The order of
// steps below sets which draws each layer takes from the seed. The blotches are written straight
// into the image before the Graphics context on it exists.
void renderGrain (juce::Image& image, float width, float height, float pixelsPerUnit, int finish,
                  juce::uint32& seed)
{
    const auto* p = finishPalette (finish);
    const auto gw = width, gh = height;
    // Palette entry 3 serves as the highlight colour for every light-toned layer of the grain.
    const auto highlight = p[3];

    const NoiseGrid coarse (seed, image.getWidth(), image.getHeight(), coarseCell * pixelsPerUnit);
    const NoiseGrid fine (seed, image.getWidth(), image.getHeight(), fineCell * pixelsPerUnit);
    writeBasePixels (image, p, coarse, fine, seed);

    drawBlotches (image, pixelsPerUnit, gw, gh, highlight, seed);

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelsPerUnit));

    drawBrushedStrips (g, gw, gh, seed);

    // Fixed positions as fractions of the grain, with spins alternating in sign, so only the
    // lines' colours vary between variants here.
    const Vortex vortices[4] {
        { 0.24f * gw, 0.5f * gh, 1.0f },
        { 0.62f * gw, 0.35f * gh, -1.0f },
        { 0.88f * gw, 0.75f * gh, 1.0f },
        { 0.45f * gw, 0.95f * gh, -1.0f },
    };

    drawFlowLines (g, gw, gh, vortices, p, seed);
    drawRings (g, vortices, highlight);
    drawDots (g, gw, gh, highlight);
    drawScratches (g, gw, gh, highlight, seed);

    // Highlight at the top, fading out by 8% of the height, clear until 92%, then darkening to
    // black at 0.25 alpha at the bottom.
    juce::ColourGradient vignette (highlight.withAlpha (0.09f), 0.0f, 0.0f, juce::Colours::black.withAlpha (0.25f),
                                   0.0f, gh, false);
    vignette.addColour (0.08, transparentBlack());
    vignette.addColour (0.92, transparentBlack());
    g.setGradientFill (vignette);
    g.fillRect (0.0f, 0.0f, gw, gh);
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, int index, const juce::Colour* palette)
{
    const auto x = centre.x, y = centre.y;

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    // The shadow is a disc 0.4 wider in radius than the head, shifted down and right.
    g.fillEllipse (x + 0.8f - 5.4f, y + 1.4f - 5.4f, 10.8f, 10.8f);

    // Radial shading from an upper-left centre through palette entry 10 to entry 11, so the head
    // looks lit from the top left.
    juce::ColourGradient head (palette[9], x - 1.8f, y - 2.0f, palette[11], x + 3.2f, y + 3.0f, true);
    head.addColour (0.45, palette[10]);
    g.setGradientFill (head);
    g.fillEllipse (x - 5.0f, y - 5.0f, 10.0f, 10.0f);

    g.setColour (palette[3].withAlpha (0.25f));
    g.drawEllipse (x - 5.0f, y - 5.0f, 10.0f, 10.0f, 0.7f);

    juce::Path socket;
    for (int n = 0; n < 6; ++n)
    {
        // Hexagon corners 60° apart at radius 2.2, turned by index × 0.6 radians so each screw's
        // socket sits at a different angle.
        const auto angle = static_cast<float> (n) * juce::MathConstants<float>::pi / 3.0f
                           + static_cast<float> (index) * 0.6f + 0.2f;
        const juce::Point<float> corner (x + 2.2f * std::cos (angle), y + 2.2f * std::sin (angle));

        if (n == 0)
            socket.startNewSubPath (corner);
        else
            socket.lineTo (corner);
    }
    socket.closeSubPath();

    g.setColour (juce::Colour (socketColour));
    g.fillPath (socket);
}

namespace
{
// Finish and variant are not part of the key, since the shadow layers do not change with them. The
// float members compare exactly.
struct ShadowLayerKey
{
    int width, height;
    float scale, cut;

    bool operator== (const ShadowLayerKey&) const = default;
};

/** The shadow layers of the plates last rendered, for every thread that renders plates. Its images go with the
    library's other shutdown objects, before the leak checks run. */
class ShadowLayers final : private juce::DeletedAtShutdown
{
public:
    // The mutex covers only creation; find, add and clear take the instance's own lock.
    static ShadowLayers& instance()
    {
        static std::mutex creation;
        const std::scoped_lock created (creation);

        if (current == nullptr)
            current = new ShadowLayers();

        return *current;
    }

    // Resets the pointer when DeletedAtShutdown deletes the instance, so a later instance() call
    // creates a fresh one rather than using freed memory.
    ~ShadowLayers() override { current = nullptr; }

    juce::Image find (const ShadowLayerKey& key)
    {
        const std::scoped_lock held (lock);
        // Returns the stored image itself; renderPlateImage copies it before drawing on it.
        const auto found = std::find_if (layers.begin(), layers.end(), [&key] (const auto& l) { return l.first == key; });
        return found != layers.end() ? found->second : juce::Image();
    }

    /** Keeps a layer made by a render begun at `since`, unless the layers were cleared after it began. */
    void add (const ShadowLayerKey& key, juce::Image layer, std::uint64_t since)
    {
        const std::scoped_lock held (lock);

        // A clear since the render began makes its layer stale, so it is dropped.
        if (since != generation)
            return;

        // If another thread stored the same key first, that layer is kept and this one is dropped.
        if (std::any_of (layers.begin(), layers.end(), [&key] (const auto& l) { return l.first == key; }))
            return;

        bytes.add (bytesOf (layer));
        layers.emplace_front (key, std::move (layer));

        // Evicts the oldest layers from the back while the shared budget is spent, but always
        // keeps the newest one.
        while (RenderedImageBudget::isSpent() && layers.size() > 1)
        {
            bytes.remove (bytesOf (layers.back().second));
            layers.pop_back();
        }
    }

    void clear()
    {
        const std::scoped_lock held (lock);
        // Bumping the generation makes any render that captured the old value drop its layer in
        // add.
        ++generation;
        layers.clear();
        bytes.clear();
    }

    std::uint64_t getGeneration()
    {
        const std::scoped_lock held (lock);
        return generation;
    }

private:

    static size_t bytesOf (const juce::Image& image)
    {
        // Four bytes per pixel, matching the ARGB images stored here.
        return static_cast<size_t> (image.getWidth()) * static_cast<size_t> (image.getHeight()) * 4u;
    }

    ShadowLayers() = default;

    std::mutex lock;
    std::list<std::pair<ShadowLayerKey, juce::Image>> layers; // newest first
    RenderedImageBudget::StoredBytes bytes;
    std::uint64_t generation = 0;

    static inline ShadowLayers* current = nullptr;
};
} // namespace

void clearPlateShadowLayers()
{
    ShadowLayers::instance().clear();
}

std::uint64_t plateShadowLayerGeneration()
{
    return ShadowLayers::instance().getGeneration();
}

juce::Image renderPlateImage (int width, int height, float scale, int finish, int variant,
                              juce::Point<float> lightSpot, float cut)
{
    // Takes the generation before rendering begins, so a clear during the render keeps its shadow
    // layer out of the cache.
    return renderPlateImage (width, height, scale, finish, variant, lightSpot, cut, plateShadowLayerGeneration());
}

juce::Image renderPlateImage (int width, int height, float scale, int finish, int variant,
                              juce::Point<float> lightSpot, float cut, std::uint64_t shadowLayerGeneration)
{
    const auto* p = finishPalette (finish);
    auto seed = plateSeed (variant);

    const auto w = static_cast<float> (width), h = static_cast<float> (height);
    // W and H are the plate in design units; ds is the number of pixels per design unit.
    const auto W = w / designUnit, H = h / designUnit;
    const auto ds = designUnit * scale;

    const auto outline = chamferedRect ({ 0.0f, 0.0f, W, H }, cut);
    // The 40 design-unit margin is 32 component units, so after scaling by ds the plate sits
    // marginUnits × scale pixels in from each edge.
    const auto transform = juce::AffineTransform::translation (marginDesign, marginDesign).scaled (ds);
    const ShadowLayerKey layerKey { width, height, scale, cut };

    // The shadows are the dearest layer and the same in every finish and variant: a plate of a size drawn before
    // starts from a copy of them.
    auto image = ShadowLayers::instance().find (layerKey);

    if (image.isValid())
    {
        // Drawn on a copy, so the cached layer keeps only the shadows.
        image = image.createCopy();
    }
    else
    {
        // For example, width 400, height 200 and scale 2 give an image of 928 × 528 pixels, with W
        // 500, H 250 and ds 1.6.
        image = largeImage (juce::Image::ARGB,
                            juce::jmax (1, static_cast<int> (std::round ((w + 2.0f * marginUnits) * scale))),
                            juce::jmax (1, static_cast<int> (std::round ((h + 2.0f * marginUnits) * scale))), true);
        drawPathShadow (image, transform, outline, juce::Colours::black.withAlpha (0.55f), 30, {});
        // A second, darker shadow from a slightly smaller outline, offset downward.
        drawPathShadow (image, transform,
                        chamferedRect ({ 4.0f, 8.0f, juce::jmax (W - 8.0f, 0.0f), juce::jmax (H - 8.0f, 0.0f) }, cut),
                        juce::Colours::black.withAlpha (0.95f), 22, { 0, 14 });

        ShadowLayers::instance().add (layerKey, image.createCopy(), shadowLayerGeneration);
    }

    juce::Graphics g (image);
    g.addTransform (transform);

    // A linear body gradient from the top-left corner toward a point below and to the right of the
    // plate, with two stops in between.
    juce::ColourGradient body (p[5], 0.0f, 0.0f, p[8], 0.35f * W, 1.4f * H, false);
    body.addColour (0.22, p[6]);
    body.addColour (0.7, p[7]);
    g.setGradientFill (body);
    g.fillPath (outline);

    const auto d = facetDepth;
    // Bevels along the four chamfers: the top corners are lightened and the bottom corners
    // darkened, most at the bottom right.
    g.setColour (p[3].withAlpha (0.55f));
    g.fillPath (facet ({ 0.0f, cut }, { cut, 0.0f }, { cut + d, d }, { d, cut + d }));
    g.setColour (p[3].withAlpha (0.22f));
    g.fillPath (facet ({ W - cut, 0.0f }, { W, cut }, { W - d, cut + d }, { W - cut - d, d }));
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillPath (facet ({ 0.0f, H - cut }, { cut, H }, { cut + d, H - d }, { d, H - cut - d }));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillPath (facet ({ W, H - cut }, { W - cut, H }, { W - cut - d, H - d }, { W - d, H - cut - d }));

    const auto gw = juce::jmax (W - 2.0f * panelInset, 0.0f);
    const auto gh = juce::jmax (H - 2.0f * panelInset, 0.0f);
    const juce::Rectangle<float> panel (panelInset, panelInset, gw, gh);

    {
        const juce::Graphics::ScopedSaveState clipped (g);
        // The panel is clipped to a chamfer one unit smaller than the plate's, so the layers below
        // stay inside the panel.
        g.reduceClipRegion (chamferedRect (panel, cut - 1.0f));

        {
            // A passing image: the heap's memory, which the process reuses, is cheaper for it than a mapping.
            juce::Image grain (juce::Image::RGB, juce::jmax (1, static_cast<int> (std::round (gw * ds))),
                               juce::jmax (1, static_cast<int> (std::round (gh * ds))), false,
                               juce::SoftwareImageType());
            // The seed has not advanced since plateSeed, so the grain depends only on the variant,
            // the finish and the size.
            renderGrain (grain, gw, gh, ds, finish, seed);

            // Stretched first, then once more with its pixels exactly on the plate image's pixels.
            g.setOpacity (1.0f);
            g.drawImage (grain, panel);
            // The offset makes (marginDesign + offset) × ds a whole number of pixels. With ds 1.6:
            // round(43 × 1.6) = 69, 69 / 1.6 = 43.125, so the offset is 3.125. The grain's size is
            // rounded to whole pixels too, so the stretched pass covers any sliver the aligned
            // copy leaves.
            const auto offset = std::round ((marginDesign + panelInset) * ds) / ds - marginDesign;
            g.drawImageTransformed (grain, juce::AffineTransform::scale (1.0f / ds).translated (offset, offset));
        }

        juce::ColourGradient sheen (p[3].withAlpha (0.10f), panelInset, panelInset, transparentBlack(),
                                    panelInset + 0.55f * gw, panelInset + gh, false);
        sheen.addColour (0.3, p[3].withAlpha (0.02f));
        g.setGradientFill (sheen);
        g.fillRect (panel);

        // The glow's centre lies above the panel, so only the lower part of its disc lights the
        // top left.
        const juce::Point<float> glowCentre (panelInset + 0.2f * gw, panelInset - 0.4f * gh);
        g.setGradientFill (radial (p[3].withAlpha (0.12f), glowCentre, transparentBlack(), 0.5f * gw));
        g.fillRect (withinReach (panel, glowCentre, 0.5f * gw));

        // Every finish except purple gets a faint white diagonal streak, peaking at 0.26 of the
        // way across the panel.
        if (finish != static_cast<int> (Finish::purple))
        {
            const auto clear = juce::Colours::white.withAlpha (0.0f);
            juce::ColourGradient streak (clear, panelInset, panelInset, clear, gw + panelInset, gh + panelInset, false);
            streak.addColour (0.18, clear);
            streak.addColour (0.26, juce::Colours::white.withAlpha (0.045f));
            streak.addColour (0.3, clear);
            g.setGradientFill (streak);
            g.fillRect (panel);
        }

        juce::ColourGradient shade (transparentBlack(), 0.0f, panelInset, juce::Colours::black.withAlpha (0.35f),
                                    0.0f, gh + panelInset, false);
        shade.addColour (0.6, juce::Colours::black.withAlpha (0.05f));
        g.setGradientFill (shade);
        g.fillRect (panel);

        {
            // lightSpot arrives in component units; dividing by designUnit puts it in the plate's
            // design units.
            const auto spot = lightSpot / designUnit;
            const juce::Graphics::ScopedSaveState squashed (g);
            // Squashing vertically about the spot turns the 250-unit circle of light into a 250 ×
            // 150 ellipse.
            g.addTransform (juce::AffineTransform::scale (1.0f, 0.6f, spot.x, spot.y));

            juce::ColourGradient light (juce::Colours::white.withAlpha (0.17f), spot,
                                        juce::Colours::white.withAlpha (0.0f), spot.translated (250.0f, 0.0f), true);
            light.addColour (0.35, juce::Colours::white.withAlpha (0.085f));
            light.addColour (0.7, juce::Colours::white.withAlpha (0.015f));
            g.setGradientFill (light);
            g.fillEllipse (spot.x - 250.0f, spot.y - 250.0f, 500.0f, 500.0f);
        }

        g.setColour (juce::Colours::black.withAlpha (0.7f));
        // A half-unit inset keeps the one-unit dark border inside the panel's clipped edge.
        g.strokePath (chamferedRect ({ panelInset + 0.5f, panelInset + 0.5f, juce::jmax (gw - 1.0f, 0.0f),
                                       juce::jmax (gh - 1.0f, 0.0f) },
                                     cut - 1.0f),
                      juce::PathStrokeType (1.0f));

        g.setColour (p[3].withAlpha (0.22f));
        // A thin highlight along the panel's top edge, running between the chamfers.
        g.drawLine (cut + panelInset, 4.5f, gw + panelInset - cut, 4.5f, 1.0f);
    }

    // The screws are drawn after the clip is restored, so they can sit outside the panel.
    drawScrew (g, { screwInset, screwInset }, 0, p);
    drawScrew (g, { W - screwInset, screwInset }, 1, p);
    drawScrew (g, { screwInset, H - screwInset }, 2, p);
    drawScrew (g, { W - screwInset, H - screwInset }, 3, p);

    return image;
}
} // namespace corvel::mirel
