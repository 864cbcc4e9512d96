#ifndef CFORMULAPICTURES_H
#define CFORMULAPICTURES_H

#include <QImage>

// The marks of the formula grid, read from the resources once and shared by
// every cell (cells are rebuilt after each change, paints come far more often).
class CFormulaPictures
{
public:
    // Makes the pictures' resources known (the grid and the formula page).
    static void init();

    static const QImage& delay();          // :/ico/delay.png
    static const QImage& autoReset();      // :/ico/arrow_refresh.png
    static const QImage& notMark();        // :/ico/NOT.png
};

#endif // CFORMULAPICTURES_H
