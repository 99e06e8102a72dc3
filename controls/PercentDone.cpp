/*
 * Draws a progress ring and polls its value on each timer tick, stopping the timer and hiding once
 * the value reaches 1.
 */
#include "controls/PercentDone.h"

void PercentDone::paint (juce::Graphics& g)
{
    const auto cx = (float) getWidth() * 0.5f;
    const auto cy = (float) getHeight() * 0.5f;
    const auto r = juce::jmin (cx, cy);
    const auto t = r * 0.25f;

    // The side is a diameter, so circle (r) is the ring of radius r/2 that the arc also follows;
    // the black outlines border its thickness t.
    const auto circle = [cx, cy] (float side) {
        return juce::Rectangle<float> (side, side).withCentre ({ cx, cy });
    };

    g.setColour (juce::Colours::black);
    g.drawEllipse (circle (r + t / 2.0f), 5.0f);
    g.drawEllipse (circle (r - t / 2.0f), 5.0f);

    g.setColour (qen::QENColours::progressBG);
    g.drawEllipse (circle (r), t);

    if (progress > 0.0f)
    {
        juce::Path arc;
        // JUCE angles run clockwise from twelve o'clock, so a progress of 0.25 ends the arc at
        // three o'clock.
        arc.addCentredArc (cx, cy, r / 2.0f, r / 2.0f, 0.0f, 0.0f,
                           progress * juce::MathConstants<float>::twoPi, true);
        g.setColour (qen::QENColours::progressFG);
        g.strokePath (arc, juce::PathStrokeType (t));
    }
}

void PercentDone::timerCallback()
{
    if (getProgress)
        progress = getProgress();

    repaint();

    if (progress >= 1.0f)
    {
        stopTimer();
        setVisible (false);
    }
}
