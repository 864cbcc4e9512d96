#include "CFormulaPictures.h"

// The resources live in the core library; a static library needs them
// registered by hand.
static void initFormulaPictureResources()
{
    Q_INIT_RESOURCE(formula_pictures);
}

void CFormulaPictures::init()
{
    static const bool done = (initFormulaPictureResources(), true);
    Q_UNUSED(done)
}

const QImage& CFormulaPictures::delay()
{
    init();
    static const QImage image(QStringLiteral(":/ico/delay.png"));
    return image;
}

const QImage& CFormulaPictures::autoReset()
{
    init();
    static const QImage image(QStringLiteral(":/ico/arrow_refresh.png"));
    return image;
}

const QImage& CFormulaPictures::notMark()
{
    init();
    static const QImage image(QStringLiteral(":/ico/NOT.png"));
    return image;
}
