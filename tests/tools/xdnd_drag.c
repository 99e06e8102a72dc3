/*
    xdnd_drag: drags files onto a window the way a file manager does, with the
    XDnD protocol (version 3), offering them only as text/uri-list.

    usage: xdnd_drag [-l] [-t MS] [-w FILE] WINDOW X Y PATH...

    WINDOW is the target's window id, X and Y the position inside it. The drag
    enters, moves a few pixels until the target has fetched the list, prints
    "hovering", then hovers for MS milliseconds (-t) or until FILE exists (-w),
    and then drops, or leaves without dropping (-l). A drop waits for the
    target's XdndFinished.

    Exit codes: 0 done, 1 usage, 2 the target takes no drops, 3 no answer in time.
*/

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum
{
    xdndVersion = 3,
    answerTimeoutMs = 10000,
    waitForFileLimitMs = 60000
};

static Display* display;
static Window source, target;
static char* uriList;

static Atom XdndAware, XdndEnter, XdndPosition, XdndStatus, XdndLeave, XdndDrop, XdndFinished,
    XdndSelection, XdndActionCopy, uriListType, wakeUp;

static long long nowMs (void)
{
    struct timespec t;
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (long long) t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

/* file:// followed by the path, every byte but the unreserved ones and '/' as %XX. */
static void appendUri (char** out, size_t* used, size_t* size, const char* path)
{
    static const char* hex = "0123456789ABCDEF";
    size_t needed = *used + strlen ("file://") + 3 * strlen (path) + 3;

    if (needed > *size)
    {
        *size = needed * 2;
        *out = realloc (*out, *size);
    }

    *used += (size_t) sprintf (*out + *used, "file://");

    for (const unsigned char* c = (const unsigned char*) path; *c != 0; ++c)
    {
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')
            || strchr ("-._~/", *c) != NULL)
        {
            (*out)[(*used)++] = (char) *c;
        }
        else
        {
            (*out)[(*used)++] = '%';
            (*out)[(*used)++] = hex[*c >> 4];
            (*out)[(*used)++] = hex[*c & 15];
        }
    }

    (*out)[(*used)++] = '\r';
    (*out)[(*used)++] = '\n';
    (*out)[*used] = 0;
}

static void sendToTarget (Atom type, long l1, long l2, long l3, long l4)
{
    XEvent e;
    memset (&e, 0, sizeof (e));
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long) source;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent (display, target, False, NoEventMask, &e);
    XFlush (display);
}

static void sendPosition (int rootX, int rootY)
{
    sendToTarget (XdndPosition, 0, ((long) rootX << 16) | rootY, CurrentTime, (long) XdndActionCopy);
}

/* The target asks for the dragged data: hand it the URI list. */
static void answerSelectionRequest (const XSelectionRequestEvent* request)
{
    XEvent reply;
    memset (&reply, 0, sizeof (reply));
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request->requestor;
    reply.xselection.selection = request->selection;
    reply.xselection.target = request->target;
    reply.xselection.time = request->time;
    reply.xselection.property = None;

    if (request->selection == XdndSelection && request->target == uriListType)
    {
        XChangeProperty (display, request->requestor, request->property, uriListType, 8, PropModeReplace,
                         (const unsigned char*) uriList, (int) strlen (uriList));
        reply.xselection.property = request->property;
    }

    XSendEvent (display, request->requestor, False, NoEventMask, &reply);
    XFlush (display);
}

/* A JUCE target reads its X connection only when the connection's socket becomes
   readable: a message that Xlib has already queued while the target waited for a
   reply of its own stays unread until the next event arrives. On a real desktop
   the pointer's motion brings that event; here a message the target ignores does. */
static void wakeTarget (void)
{
    sendToTarget (wakeUp, 0, 0, 0, 0);
}

/* Handles events for up to timeoutMs; returns the wanted XDnD message type once
   it arrives, or None. Every data request is answered meanwhile, and the target
   is woken every 100 ms. requestsAnswered counts the answered requests. */
static int requestsAnswered;

static Atom waitFor (Atom wanted, long long timeoutMs)
{
    const long long end = nowMs() + timeoutMs;
    long long nextWakeUp = nowMs() + 100;

    for (;;)
    {
        while (XPending (display) > 0)
        {
            XEvent e;
            XNextEvent (display, &e);

            if (e.type == SelectionRequest)
            {
                answerSelectionRequest (&e.xselectionrequest);
                ++requestsAnswered;
            }
            else if (e.type == ClientMessage && e.xclient.message_type == wanted && wanted != None)
            {
                return wanted;
            }
        }

        const long long left = end - nowMs();

        if (left <= 0)
            return None;

        if (nowMs() >= nextWakeUp)
        {
            wakeTarget();
            nextWakeUp += 100;
        }

        struct pollfd fd = { ConnectionNumber (display), POLLIN, 0 };
        poll (&fd, 1, (int) (left < 20 ? left : 20));
    }
}

static int targetXdndVersion (void)
{
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = NULL;
    int version = -1;

    if (XGetWindowProperty (display, target, XdndAware, 0, 1, False, XA_ATOM, &type, &format,
                            &count, &remaining, &data)
            == Success
        && type == XA_ATOM && format == 32 && count == 1)
        version = (int) *(const long*) data;

    if (data != NULL)
        XFree (data);

    return version;
}

static void usage (void)
{
    fprintf (stderr, "usage: xdnd_drag [-l] [-t MS] [-w FILE] WINDOW X Y PATH...\n");
    exit (1);
}

int main (int argc, char** argv)
{
    int leave = 0, hoverMs = 0, option;
    const char* waitFile = NULL;

    while ((option = getopt (argc, argv, "lt:w:")) != -1)
    {
        switch (option)
        {
            case 'l': leave = 1; break;
            case 't': hoverMs = atoi (optarg); break;
            case 'w': waitFile = optarg; break;
            default: usage();
        }
    }

    if (argc - optind < 4)
        usage();

    target = (Window) strtoul (argv[optind], NULL, 0);
    const int x = atoi (argv[optind + 1]), y = atoi (argv[optind + 2]);

    size_t used = 0, size = 0;

    for (int i = optind + 3; i < argc; ++i)
        appendUri (&uriList, &used, &size, argv[i]);

    display = XOpenDisplay (NULL);

    if (display == NULL)
    {
        fprintf (stderr, "xdnd_drag: cannot open the display\n");
        return 2;
    }

    XdndAware = XInternAtom (display, "XdndAware", False);
    XdndEnter = XInternAtom (display, "XdndEnter", False);
    XdndPosition = XInternAtom (display, "XdndPosition", False);
    XdndStatus = XInternAtom (display, "XdndStatus", False);
    XdndLeave = XInternAtom (display, "XdndLeave", False);
    XdndDrop = XInternAtom (display, "XdndDrop", False);
    XdndFinished = XInternAtom (display, "XdndFinished", False);
    XdndSelection = XInternAtom (display, "XdndSelection", False);
    XdndActionCopy = XInternAtom (display, "XdndActionCopy", False);
    uriListType = XInternAtom (display, "text/uri-list", False);
    wakeUp = XInternAtom (display, "QEN_DRAG_WAKE_UP", False);

    if (targetXdndVersion() < xdndVersion)
    {
        fprintf (stderr, "xdnd_drag: window 0x%lx is not XdndAware (version 3)\n", target);
        return 2;
    }

    /* An unmapped window of our own owns the drag's selection and receives the answers. */
    source = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner (display, XdndSelection, source, CurrentTime);

    int rootX, rootY;
    Window child;
    XTranslateCoordinates (display, target, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);

    /* Enter with one type, then move until the target has asked for the list at
       least once; the move after that is the one the target reacts to. */
    sendToTarget (XdndEnter, (long) xdndVersion << 24, (long) uriListType, None, None);

    for (int step = 0; step < 50; ++step)
    {
        const int answeredBefore = requestsAnswered;
        sendPosition (rootX + step % 2, rootY);

        if (waitFor (XdndStatus, answerTimeoutMs) == None)
        {
            fprintf (stderr, "xdnd_drag: no XdndStatus\n");
            return 3;
        }

        if (answeredBefore > 0 && step >= 2)
            break;

        waitFor (None, 20);
    }

    if (requestsAnswered == 0)
    {
        fprintf (stderr, "xdnd_drag: the target never asked for the files\n");
        return 3;
    }

    printf ("hovering\n");
    fflush (stdout);

    const long long hoverEnd = nowMs() + (waitFile != NULL ? waitForFileLimitMs : hoverMs);
    struct stat st;

    while (nowMs() < hoverEnd && ! (waitFile != NULL && stat (waitFile, &st) == 0))
        waitFor (None, 20);

    if (leave)
    {
        sendToTarget (XdndLeave, 0, 0, 0, 0);
        waitFor (None, 100);
        return 0;
    }

    sendToTarget (XdndDrop, 0, CurrentTime, 0, 0);

    if (waitFor (XdndFinished, answerTimeoutMs) == None)
    {
        fprintf (stderr, "xdnd_drag: no XdndFinished\n");
        return 3;
    }

    XCloseDisplay (display);
    return 0;
}
