#ifndef ANSWERMATCHER_H
#define ANSWERMATCHER_H

class CfgEvent;

// Tells whether an answer read from a serial link belongs to the event in
// flight. Serial answers carry no serial number: a late answer to an earlier
// send (a resend the panel answered too, a previous run) arrives as if it
// answered the current event. It is recognised by its kind, and by the item
// it names where the answer carries one (loop and address, zone, key,
// repeater, device type id).
class AnswerMatcher
{
public:
    // The type code of the answers to an event; 0 when any answer may come.
    static int answerType(int eventType);
    // True when the answer is of the kind the event expects and names the
    // item the event asked for.
    static bool belongsTo(const CfgEvent* event, const CfgEvent* answer);
    // True when the answers to the event name the item asked for, so that a
    // late answer to another request is recognised by its item.
    static bool namesItem(int eventType);

private:
    // Item numbers travel as single bytes on the serial lines.
    static bool sameByte(int a, int b) { return ((a ^ b) & 0xFF) == 0; }
    static bool sameItem(const CfgEvent* event, const CfgEvent* answer);
};

#endif // ANSWERMATCHER_H
