/*
 * Tests the progress ring by rendering it to an image and reading pixels at set radii and
 * clockwise angles from twelve o'clock, compared with the track and arc colours. The drawing tests
 * write `progress` directly before each render. The polling tests set `getProgress`, start the
 * timer and pump messages. They expect the ring to copy the source's value on each tick, to hide
 * and stop its timer once the value reaches 1, and to keep polling when there is no source or the
 * value is NaN.
 */
#include "support/WindowTestSupport.h"

#include "controls/PercentDone.h"

namespace
{
    // Exact ARGB values expected where the track and the arc are painted; pixels are compared with
    // equality, so a change to the ring's colours must be repeated here.
    constexpr juce::uint32 track = 0xFF444444, arc = 0xFF1F95E8;

    /** The pixel at a radius from the middle, at an angle in degrees clockwise from twelve o'clock. */
    juce::uint32 pixelAt (const juce::Image& image, float radius, float degrees)
    {
        const auto angle = juce::degreesToRadians (degrees);
        // Sine grows to the right and cosine is subtracted because screen y grows downward: in a
        // 100 x 100 image, radius 25 at 45 degrees gives x = 50 + 17.68 = 67.68 and y = 50 - 17.68
        // = 32.32.
        const auto x = (float) image.getWidth() * 0.5f + radius * std::sin (angle);
        const auto y = (float) image.getHeight() * 0.5f - radius * std::cos (angle);
        // The int casts truncate to the pixel that holds the point, (67, 32) in the example above.
        return image.getPixelAt ((int) x, (int) y).getARGB();
    }

    juce::Image renderAt (PercentDone& ring, float progress)
    {
        // Writes the field directly, so no timer or source is involved in the drawing tests.
        ring.progress = progress;
        return qentest::render (ring);
    }
}

TEST (PercentDone, TrackAndArcAt0Half1)
{
    PercentDone ring;
    ring.setSize (100, 100); // track radius 25, width 12.5

    struct Case
    {
        float progress;
        juce::uint32 at45, at135, at225, at315;
    };

    // Half progress covers 0 to 180 degrees, so 45 and 135 fall on the arc while 225 and 315 stay
    // on the track.
    const Case cases[] = {
        { 0.0f, track, track, track, track },
        { 0.5f, arc, arc, track, track },
        { 1.0f, arc, arc, arc, arc },
    };

    for (const auto& c : cases)
    {
        const auto image = renderAt (ring, c.progress);
        const auto what = "progress " + juce::String (c.progress);

        EXPECT_EQ (pixelAt (image, 25.0f, 45.0f), c.at45) << what;
        EXPECT_EQ (pixelAt (image, 25.0f, 135.0f), c.at135) << what;
        EXPECT_EQ (pixelAt (image, 25.0f, 225.0f), c.at225) << what;
        EXPECT_EQ (pixelAt (image, 25.0f, 315.0f), c.at315) << what;

        // The stroke is 12.5 wide; inside and outside nothing is painted.
        EXPECT_EQ (pixelAt (image, 20.0f, 100.0f), c.at135) << what;
        // Radii 20 and 30 lie within 25 plus or minus 6.25. At 100 degrees they are coloured as at
        // 135, since both angles are below 180.
        EXPECT_EQ (pixelAt (image, 30.0f, 100.0f), c.at135) << what;
        EXPECT_EQ (pixelAt (image, 0.0f, 0.0f), 0u) << what;
        EXPECT_EQ (pixelAt (image, 12.0f, 100.0f), 0u) << what;
        EXPECT_EQ (pixelAt (image, 38.0f, 100.0f), 0u) << what;
    }
}

TEST (PercentDone, ArcStartsAtTwelveAndRunsClockwise)
{
    PercentDone ring;
    ring.setSize (100, 100);
    // A quarter covers 0 to 90 degrees. The arc at 5 and the track at 355 show that it starts at
    // twelve and runs clockwise; running the other way would colour 355 instead.
    const auto image = renderAt (ring, 0.25f);

    EXPECT_EQ (pixelAt (image, 25.0f, 5.0f), arc);
    EXPECT_EQ (pixelAt (image, 25.0f, 85.0f), arc);
    EXPECT_EQ (pixelAt (image, 25.0f, 95.0f), track);
    EXPECT_EQ (pixelAt (image, 25.0f, 355.0f), track);
}

TEST (PercentDone, SmallRingsShowBlackRims)
{
    // In the conversion overlay the ring is 300 x 55, centred at (150, 27.5): the
    // track covers radii 10.31 to 17.19, the black rims reach 9.53 and 17.97.
    PercentDone ring;
    ring.setSize (300, 55);
    const auto image = renderAt (ring, 0.0f);

    // Row 27 holds the centre at y = 27.5, so x minus 150 is roughly the radius.
    const auto pixel = [&image] (int x) { return image.getPixelAt (x, 27); };

    // Pixels 163 and 136 lie 13 and 14 from the centre, inside the track's 10.31 to 17.19.
    EXPECT_EQ (pixel (163).getARGB(), track);
    EXPECT_EQ (pixel (136).getARGB(), track);

    // Pixels 167 and 132 lie mostly in the outer rim, 159 and 140 half in the inner one.
    for (const auto x : { 167, 132 })
    {
        EXPECT_GT (pixel (x).getAlpha(), 0xE0) << x;
        EXPECT_LT (pixel (x).getBrightness(), 0.1f) << x;
    }

    for (const auto x : { 159, 140 })
    {
        EXPECT_GT (pixel (x).getAlpha(), 0x60) << x;
        EXPECT_LT (pixel (x).getBrightness(), 0.1f) << x;
    }

    // Pixel 168 lies beyond the outer rim's 17.97, 131 lies 19 away, and 150 is the empty centre.
    for (const auto x : { 168, 131, 150 })
        EXPECT_EQ (pixel (x).getAlpha(), 0) << x;
}

TEST (PercentDone, NotANumberDrawsNoArc)
{
    PercentDone ring;
    ring.setSize (100, 100);
    // NaN must leave the whole circle as plain track.
    const auto image = renderAt (ring, std::numeric_limits<float>::quiet_NaN());

    EXPECT_EQ (pixelAt (image, 25.0f, 90.0f), track);
    EXPECT_EQ (pixelAt (image, 25.0f, 270.0f), track);
}

//==============================================================================
TEST (PercentDone, PollsUntilTheValueReachesOne)
{
    PercentDone ring;
    float value = 0.2f;
    ring.getProgress = [&value] { return value; };
    ring.setVisible (true);
    ring.startTimer (40);

    // `pumpUntil` gives the 40 ms timer up to 1000 ms to copy the value.
    ASSERT_TRUE (qentest::pumpUntil ([&ring] { return ring.progress == 0.2f; }, 1000));
    value = 0.7f;
    ASSERT_TRUE (qentest::pumpUntil ([&ring] { return ring.progress == 0.7f; }, 1000));
    EXPECT_TRUE (ring.isVisible());
    EXPECT_TRUE (ring.isTimerRunning());

    value = 1.0f;
    // Reaching 1 must hide the ring, and the timer must have stopped with it.
    ASSERT_TRUE (qentest::pumpUntil ([&ring] { return ! ring.isVisible(); }, 1000));
    EXPECT_FALSE (ring.isTimerRunning());
}

TEST (PercentDone, KeepsPollingWithoutSourceOrOnNotANumber)
{
    PercentDone ring;
    ring.progress = 0.3f;
    ring.setVisible (true);
    ring.startTimer (40);
    // No source is set, so each tick must leave the written 0.3 as it is.
    qentest::pumpMessages (150);

    EXPECT_EQ (ring.progress, 0.3f);
    EXPECT_TRUE (ring.isVisible());
    EXPECT_TRUE (ring.isTimerRunning());

    // NaN is copied into `progress` but must not count as finished.
    ring.getProgress = [] { return std::numeric_limits<float>::quiet_NaN(); };
    qentest::pumpMessages (150);

    EXPECT_TRUE (std::isnan (ring.progress));
    EXPECT_TRUE (ring.isVisible());
    EXPECT_TRUE (ring.isTimerRunning());
}
