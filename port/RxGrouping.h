#pragma once

// How received characters are grouped before they are handed over: the owner
// says what it awaits (its echo, then an answer of a known length), the event
// thread asks whether to gather before it hands over, and both tell what they
// reported and read. Plain arithmetic, without a thread or a descriptor; the
// port keeps it under a lock, so the owner's word and the thread's counts are
// always read together.
class TRxGrouping {
public:
    // What the event thread should do with the characters now waiting.
    struct TPlan {
        bool Gather = false; // wait for more before handing over
        int Expect = 0;      // the count the queue should reach; 0: until the line falls quiet
        int CharUs = 0;      // one character's time on the line
    };

    // Owner: below 0 each arrival at once; 0 until the line is quiet; n until
    // n characters have come since this word. charUs is one character's time.
    void Expect(int expect, int charUs);
    // Owner: got characters were read; they no longer wait.
    void Read(int got);
    // A new session of the port: nothing reported yet.
    void Reset() { FReported = 0; }

    // Event thread: the plan for waiting characters in the queue.
    TPlan Plan(int waiting) const;
    // Either side: waiting characters in the queue now (the thread as it hands
    // them over, the owner as a delivery finds them); true when some of them
    // were not reported yet, and they count as reported from now on.
    bool Report(int waiting);

private:
    int FExpect = -1;
    int FSince = 0;    // characters reported since the owner's last word
    int FReported = 0; // characters reported and not yet read
    int FCharUs = 1042;
};
