/*
    hover_latency: measures how quickly a window answers the pointer. It moves
    the pointer onto a control that lights up under it and off again, over and
    over, and times each change of one of the control's pixels on the screen:
    the window's message loop has to take the pointer's event and repaint.
    While it waits, the pointer trembles by a pixel every 10 ms as a hand's
    does: JUCE reads X events only when its connection has news, and an event
    that a repaint's round trip took off the connection waits for the next one.

    usage: hover_latency -w FILE WINDOW OFF_X OFF_Y ON_X ON_Y PIXEL_X PIXEL_Y

    The positions are inside WINDOW. It measures until FILE exists (at most
    ten minutes), then prints one line: "answers N longest MS median MS over MS".

    Exit codes: 0 done, 1 usage, 2 a change did not come within ten seconds.
*/

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum
{
    answerLimitMs = 10000,
    measureLimitMs = 600000,
    maxAnswers = 100000
};

static Display* display;
static Window window;
static int pixelX, pixelY;

static double nowMs (void)
{
    struct timespec t;
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

static unsigned long readPixel (void)
{
    XImage* image = XGetImage (display, window, pixelX, pixelY, 1, 1, AllPlanes, ZPixmap);
    unsigned long value = image != NULL ? XGetPixel (image, 0, 0) : 0;

    if (image != NULL)
        XDestroyImage (image);

    return value;
}

/* Moves the pointer to x y and returns how long the pixel took to show the
   colour it has with the pointer there, or -1. That colour is learned on the
   first move: then it is only told from the colour before the move. */
static double moveAndTime (int x, int y, unsigned long* colourThere, int* known)
{
    const unsigned long before = readPixel();
    const double start = nowMs();

    XWarpPointer (display, None, window, 0, 0, 0, 0, x, y);
    XFlush (display);

    int trembles = 0;

    while (nowMs() - start < answerLimitMs)
    {
        const unsigned long now = readPixel();

        if (*known ? now == *colourThere : now != before)
        {
            *colourThere = now;
            *known = 1;
            return nowMs() - start;
        }

        usleep (500);

        if (nowMs() - start > 10.0 * (trembles + 1))
        {
            ++trembles;
            XWarpPointer (display, None, window, 0, 0, 0, 0, x + trembles % 2, y);
            XFlush (display);
        }
    }

    return -1.0;
}

static int compare (const void* a, const void* b)
{
    const double x = *(const double*) a, y = *(const double*) b;
    return (x > y) - (x < y);
}

int main (int argc, char** argv)
{
    if (argc != 10 || strcmp (argv[1], "-w") != 0)
    {
        fprintf (stderr, "usage: hover_latency -w FILE WINDOW OFF_X OFF_Y ON_X ON_Y PIXEL_X PIXEL_Y\n");
        return 1;
    }

    const char* stopFile = argv[2];
    window = (Window) strtoul (argv[3], NULL, 0);
    const int offX = atoi (argv[4]), offY = atoi (argv[5]), onX = atoi (argv[6]), onY = atoi (argv[7]);
    pixelX = atoi (argv[8]);
    pixelY = atoi (argv[9]);

    if ((display = XOpenDisplay (NULL)) == NULL)
        return 1;

    static double answers[maxAnswers];
    int count = 0;
    unsigned long colours[2] = { 0, 0 };
    int known[2] = { 0, 0 };
    const double start = nowMs();
    struct stat info;

    XWarpPointer (display, None, window, 0, 0, 0, 0, offX, offY);
    XSync (display, False);
    usleep (50000);

    while (stat (stopFile, &info) != 0 && nowMs() - start < measureLimitMs && count + 2 <= maxAnswers)
    {
        for (int onto = 1; onto >= 0; --onto)
        {
            const double took = moveAndTime (onto ? onX : offX, onto ? onY : offY, &colours[onto], &known[onto]);

            if (took < 0)
            {
                printf ("no change within %d ms after %d answers: %06lx, %06lx expected\n", answerLimitMs, count,
                        readPixel(), colours[onto]);
                return 2;
            }

            answers[count++] = took;
            usleep (20000);
        }
    }

    qsort (answers, (size_t) count, sizeof (double), compare);
    printf ("answers %d longest %.1f median %.1f over %.0f\n", count, count > 0 ? answers[count - 1] : 0.0,
            count > 0 ? answers[count / 2] : 0.0, nowMs() - start);
    XCloseDisplay (display);
    return 0;
}
