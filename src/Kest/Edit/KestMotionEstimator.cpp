/*
 * Estimates the camera path by block matching. Each frame's luma is averaged into a
 * kKestMotionGridWidth x kKestMotionGridHeight grid. That grid is compared with the previous
 * frame's grid at every whole-cell shift within kKestMotionSearch, and the cheapest shift is added
 * to the last position. Positions are fractions of the picture, so one cell is 1/96 of the width.
 */
#include "Kest/Edit/KestMotionEstimator.h"

#include <cmath>
#include <limits>

namespace kest {

void KestMotionEstimator::addFrame(const uint8_t* luma, int stride, int width, int height) {
    constexpr int W = kKestMotionGridWidth, H = kKestMotionGridHeight, S = kKestMotionSearch;
    std::vector<float> grid(size_t(W) * H, 0.f);
    if (width > 0 && height > 0) {
        for (int gy = 0; gy < H; ++gy) {
            // Integer division splits rows evenly, and at least one row is kept, so a picture
            // smaller than the grid still fills every cell; 1080 rows give 20 per cell.
            const int y0 = gy * height / H, y1 = std::max(y0 + 1, (gy + 1) * height / H);
            for (int gx = 0; gx < W; ++gx) {
                const int x0 = gx * width / W, x1 = std::max(x0 + 1, (gx + 1) * width / W);
                int sum = 0, n = 0;
                // Every other pixel each way: plenty for a cell average.
                for (int y = y0; y < y1; y += 2)
                    for (int x = x0; x < x1; x += 2, ++n)
                        sum += luma[size_t(y) * stride + x];
                grid[size_t(gy) * W + gx] = n ? float(sum) / n : 0.f;
            }
        }
    }
    KestMotionSample sample;
    // The first frame has nothing to match against and keeps a default-constructed sample.
    if (!analysis_.frames.empty()) {
        sample = analysis_.frames.back();
        double best = std::numeric_limits<double>::max();
        int bestX = 0, bestY = 0;
        for (int dy = -S; dy <= S; ++dy) {
            for (int dx = -S; dx <= S; ++dx) {
                // Content moved by (dx, dy): grid(x + dx, y + dy) matches previous(x, y).
                double cost = 0;
                int n = 0;
                // Only cells at least S from each edge are compared, so y + dy and x + dx stay
                // inside the grid for every tried shift; n ends at 42 x 84 cells.
                for (int y = S; y < H - S; ++y)
                    for (int x = S; x < W - S; ++x, ++n)
                        cost += std::abs(grid[size_t(y + dy) * W + x + dx] -
                                         previous_[size_t(y) * W + x]);
                cost /= n;
                // Prefer no move on ties (flat pictures).
                cost += 1e-3 * (std::abs(dx) + std::abs(dy));
                if (cost < best) {
                    best = cost;
                    bestX = dx;
                    bestY = dy;
                }
            }
        }
        // Positions accumulate: a best shift of 3 cells adds 3/96 = 0.03125 of the width to the
        // previous position.
        sample.dx += double(bestX) / W;
        sample.dy += double(bestY) / H;
    }
    analysis_.frames.push_back(sample);
    previous_ = std::move(grid);
}

}  // namespace kest
