#ifndef UPLOADTALLY_H
#define UPLOADTALLY_H

// Back from a panel (To PC), an upload of records the project holds (loop
// devices, zones, repeaters, device type names) compares each value with
// what the family's answer gives for the stored value after To Panel sent
// it: when they are equal the stored value stays, so that an upload never
// narrows what the project holds; only a value the panel changed is taken.
//
// The tally counts the records of one upload the panel gave back as the
// project holds them and those with a value it changed. A manager's
// importResult() holds the tally of its last upload; a manager that
// compares nothing, or an upload that was undone, has none (zero).
struct UploadTally
{
    int kept = 0;
    int changed = 0;

    void note(bool recordChanged) { ++(recordChanged ? changed : kept); }

    // The value to store for one field: the stored value when the answer is
    // what the family gives back for it (`received`), else the answer,
    // setting *changed when it differs from the stored value.
    template <typename T>
    static T fromAnswer(const T& stored, const T& received, const T& answered, bool* changed)
    {
        if (answered == received)
            return stored;
        if (!(answered == stored))
            *changed = true;
        return answered;
    }
};

#endif // UPLOADTALLY_H
