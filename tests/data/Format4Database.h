/*
 * Provides a fixed encrypted database file and the password it was made with, for tests that need
 * an existing file in this format rather than one made at run time. Both functions are inline and
 * defined in the header, so any number of test files can include it without duplicate definitions,
 * and each call builds its value anew. The two belong together: the bytes only decrypt with this
 * exact password.
 */
#pragma once

// A database file in SQLCipher 4's own format, made by SQLCipher 4.5 with its default
// settings and the password below: one page (it holds nothing but user_version 4).

#include <QByteArray>
#include <QString>

namespace Format4Database {

// Must stay paired with bytes(); changing this text without making a new file leaves the bytes
// undecryptable with it.
inline QString password()
{
    // QStringLiteral builds the string at compile time, so no conversion from the literal runs on
    // each call.
    return QStringLiteral("format4 fixture");
}

// Returns the whole raw file contents, decoded on each call into a new array that the caller owns.
inline QByteArray bytes()
{
    // The adjacent literals join into one base64 text with no separators between them. With its
    // default options QByteArray::fromBase64 skips invalid characters instead of failing, so a
    // stray character would silently change the decoded bytes rather than raise an error.
    return QByteArray::fromBase64(
        "HcVuyHcY7etVTqTlDXU0kVFeHkIRNJYqeY9RJDpOcj2gi9oKiRhFlNxEsuOLnqIep2aEaAK5hsRVUqMW1qP17W+n"
        "3X4zpV+n2Vtt5zNmCA6V6yalMz4UO9RsuvG3yN7ijH6ENE3y5UVo8PTs2qSC+zWP31gNyRUIgXQmUhfHh+uBfGF9"
        "lZdMPazolIfrDvgsVOcFqYjFkG7gQ+/P077sCw3nyMGJTpswPxSBBf2UcpoA8MnFZzOEssYotvaRWvl2t7fHOpPB"
        "SsZjdYfL3MWzt3zj//1fW126mABrQA9Ykrzxm6b/Vcm/ZL45weg/eYJ8qn5UadVOrPxwc0DreFykRotEbTR5D2ob"
        "875P1fAqSHhKhq2WoAwbXPKmgxjveffhIP9J7cn8BQXrYWSqXe9Bb2q+pRPZLvmMgooEfgCcNzI7lrWqbXlFlmBK"
        "uxemw3tEilcYaBmW9s9zM8x9OiCjuBQxt1j9XXUpNQcO0AuQqzmx4IGaMuiMMvM9ST9J+06dbzYiZ3+gVox/b1j5"
        "1JKR7EDC30Nn+EjlY0IqauAv0BXxUbAI5NCtMAMMeRTx5z/vnQ5cmRTJ1Y4AxSbGBl2WKdo7nwCLTBUNzO5t2x0g"
        "YJHMSGkYml8yuJysia7XPVm2DIULEi2VksD0gZkfuDaBNSFe4M3w8BCtV1oz/dRMpPFcmRBnydjuVK2y7JsSuHph"
        "LWBHdPr1546c6lUAySBui2pzARjYxy/z6Y9VCD4musLNl4hy0VJLXAVzpg+TDUIXs5sKrA+iuB4aNJYDOGT8nJl7"
        "k6TS/D6W0cwz7e3X91VmIFItHfr+uu9selJ3WxtDdKfvL4IRBCdHPUJIQ/GBAtgnTk7Sx0JZfZ2LtE0H0y209lp0"
        "nr8fzFB2iFMTr5DeqyWLmpHtGKJDxGqetjn0HTQSkQ3sGeNEPEk7HjLqXBvLVs9PtoS+gtK0Uy1dulPCrJJpQiIS"
        "1dBwNDfQV/QACET060Yq5p17jj88fknFDxSnmcSiUKE1eT9aZ2+EpcnXqpCZoAXuSnkMwb4X3cc7hOj8doW+KRDW"
        "tQMpqJLKJeY3VzBLuAmVJ4C254ap4i4h1d/N/Xps+uPMRD6RJnmuuRiPLEd5g9t0zvMS0O07wydEyEiTiqeFGMAD"
        "2CP/ja/ErDOMfAIfUiJYMOJwiVDqJng0663SPo/MYUlxW6e0Qz/C7jJGapVLRzMOPyUWzUbgC+CrbJOYzv0OndAa"
        "DY65VPU0Gt2N1Zn4uzjAQSDfROkwnKZ4MuZpQZ0pYBgRS4WUIen3qNpaGfNoqQibVsbNYwL6QOJFZjTX3N0F0BG0"
        "g0keUs/XQZGW2wZglDorRyz8FPFTYCZu9AaFp6x3eZePWMadKGYYi7vQ5oyxGxxI18JsqV5wIV7fN8NbVUpGcf5I"
        "cKyJ72FCRHr67zBhuSLZI7BIX56jA3hq6ZvKRlREGIlfg0/+3aN41RS0PMIigG3wZRkj4auKkQ8DR8YpLJm7BW4X"
        "UyiU7s314rsvZJR7twgAEkQ10863oIKvks7zkeJzO/6RCMw1dbc/l7wiMULPxSPXrAnTblACIgg6GTrkGy+7HASo"
        "EtLNUwiwKPu37HmwKwQkwZL3WQIkD2+S8TQUwtnl6v2GwF5blvWUeXVri3exbzOwS8L+0WFl14YqrUJWGKoDwpjf"
        "5J7LGNz6yP02DLxIYD7aKwKcwSWloyS/3VwHkGUKEd+NOXhKS9WQHQDCr7MTDCgiBBM4olwvODpmLJ/xj6Ohx7vF"
        "gwHFYCl4nHLggTJ4mZrrTBldzp5EGnT2XprzIgVThAqpoBabKdWjzTv/x8tQGAwIr7Kt3yz0IIMQmUtAw+NZq6wd"
        "qsNK4knS7UJ4EUnOzujJsGnVf6ErptmKtxn2CSIFqrSdP12dpp4qYzAsGuA+AEZ84qHccTgTXSRR5+pIH4XZfaa9"
        "5ci5la5tXS9AFRL4heMYNocKk1+py2O5cRZ4gVtgbj2nn2ZxPSR9K4vk9Ujju8t4tRbXddskTHu7M5SIR/32WAn8"
        "e+s2Ol/M+ELjAZ+maGso2VYTAEhMtgPWaxShtA+nh1ipcE7Sm8EOjd9DhhyXm5ZsqjOXAwUsWTLsIiXe0FYT4Zcw"
        "r1GNXkl5gDyj+zeQvz0fSTIX4PyGI1bbb7MVKJvuw6olyjJIC0wEbnCwNF8mWqiNanCQCkbYVGJz2ytq5SEs9Jij"
        "3zLflwD2FXo2F0MzBkZozqM5CNpiE9dA/TOoOK+y8Cl3AgIHREpJNWo9Vq652Ro373UNVt/jAbY9pKEPHS7fSNGZ"
        "UbSVy3va0ODoIL0OOF5i0hfWBLeB5Q7mJmKsdAU5sKjih+1TBYS1KHWZlTgwna8095LBx794iLodjqUANeQMl0Ja"
        "A533nnsbr3NP4FtLLhUeWXo/c1a8r5jBXwDGaPjs22e7VPmyt3XjQrq2OqdsaMy0C4SIozP2ySOgweWPEhdCJaqn"
        "ezstY4lIqFaaHcN69Fk271Zk5xh8pVQjzIGSJs4YNqVGhO4rhfk4ipKWncZ2SmWc0pnimlDSNxgf9Ha0y1DXpuYn"
        "cGYhmnvaYeI6NnEWPtS6+pS4QrFiD6XJRjW2osP05b16fvekIIMFIK6LimC7O4QxcXZ9tcme4Fo1pBhDMbI+N8Kl"
        "ve7wWe3ux9fANwxLDj6Na24MIfJmycMTS4OJP1DPrmD+Wtafyb7kMY0VW2hVubMQgXcoXr3t1u2jh9fMHd7SEXXt"
        "NI6TsoNp8N5rcpnComvsfT+U+1UCfSjFx8mfsqrKZMsmHCNmJD/pKDL3YlH9XWNdwswwagbjum0PhosrAJj1IvpZ"
        "z93pGd0/7NPHpjhLVIgiOAvXV+XlUrIT2tTiN5d8OG0jNPgcjvox7fm90s4iLmB2J15kpCzugfOJyjKuWWpFsPVy"
        "EBa/DuhlpN2ypbzQLNfN28rKD/AaFf58fK0UiaW5Kv5lcgY27AWycdJ16tCtl5NCDcYU+LnwmtD4UsH3cCvgGwta"
        "vAVeHTtKxncRm5nC7zbO4tWo6wh55zSK+CC6cPUGcXZw7o2iUYy77GvnssbUb4Ky0z7q/mQ5LI4J3jZ+GHGheG7E"
        "kf+zGXCCssNuALMk+lQj9GpnGmdW/xKM/8ZgSMjDMsUpwm0G8oexe7cA7XN61kklMgifI8OqGRYNb2mVsDXdefne"
        "tdDoxqS9xXZ5PiycXBAf+5kYIW9pNbTdHn5NZBR1yhFIGLDQfEXBVu8wTQ/D+HznleyLtUasdO2By3wUUbD6qINn"
        "fAZwb/rHWOnf02SYXFqHZJe/aSPGcEPrtMg2nlj0xiXXDWCgbckdCYCHcAzECtsSMQWz7fynPU5EiYhzpkcs6UBa"
        "pGHl2Fgwj7T/gj0WoKFbgT4+6X7NvAEdra1bNue5TEByJtRt3bnkXKVNt2BvP+WlSo6DJmGhjVB6O/wyFIzr+k1e"
        "ENgmCDckxUV3n0Icwo+UsjXoXljbkGGuCtZRsxo5g1eW2LS/8M5WmWQil+Vgkf3/t2ebnI2w45VfgTOFGoWqV1fN"
        "yQMx9r9vWA/Np1K2EL75kOvBJrsNHgqgtglk0dCyWXGOhWPSZHUrxsP8Oaty4Xqt6EKRIa5mh8Evfoyb9B6qjxIG"
        "aA4S9hzQER8GJuzQP1X2Kkvu43jB6Y97JVu2FLPRqLNYLa8d0wp3vr+eNQRetiOox8004ZQr+DJz1NEa6P5w4vVn"
        "w6AZcQbOwLQdk5frKWKfX1oJfnC2aSchFgrx6RJnVCxjWD6QQhFYuZXha1WXm3CjZc5V4ksUA1gfZshGuN+E6/WP"
        "mCFbd9Burh2W+eEISkhRnVAOgFy+XaXuDS5eHFK+HFb9eOsj4EKhJlUQXkYVEI1qtD4864dbPKuMQnOmjC4jvM2K"
        "YXjIVK17VFCSGMlx1ov3tR4R4gB0hmnQTD1H3PiZIl8eD2xbwN7mqU8kswng/rML0x/9Usc0WoRBU4Z7Ks4rPU8s"
        "u6CjqdYctYau82OWBcA6lRIUuPKU2gjPz7SsV9KMw/YowhhbxtFz8+hd4BS4Ezowb1+6BqFAzJUS1CH7chuicMbR"
        "lWO0kjUdRfFrSvgn+lfnDPSmP2JYYStWC5fpKO5mq44XtscWyhraxg+88a0ywd0SltWC8VAOQmWTPy0pDY+m6LFT"
        "Btceyf9uKDoITHJCTSHk6Ur+N38HSb3/JxwdcnAkGNtyRAs+89V6kbiulwqS09D9iZKqUd2M319vRCksOK/6IQyn"
        "oNBFUKvuolpfE+VZGBv0sFFrzlYp6LqrLq4EQ0f4V4mGFncMn30uC60jKwx5Pk+GVWbfyzhC5wWem+DXyAEs5WQn"
        "Y+m3ZRP9PG2VG6azdRzIwKN9PAnVLMxOwK+iBY2sE7lW+lhSvJW2rTwT/YJwX3CJQF5mJgB9lvUd60MeShj5SnfO"
        "O0xJ1s817USqEGA0UsRbO512U9e6ev6EgvHMZ9jrccEN37XYfkvOVgKaZnyOlYzTOa4pLtwdSvWthnUmoW9ldZAI"
        "sVzKX/kcRpiYmqZsIAl+yJfrwSegwJdbS49z5wHi/RU4YQnK5o/d2B/morAEfW1ckuM/JGU4Po++m7CpXV2MFzmI"
        "FI4n6AUEDqIdDif5mI+MLgDMks5J6QgyOd+zAYubP7UCiQV5F45WBTBykeBy9JNFiNvNWzrCxL+gVTVgphhvMofI"
        "EiHJODLz/05S+DK+liqsNhYKldoS7tlG+F70kwrE17wWdcNgk9WVbTuiAyTFRNvZVeU9Jk2xq+ZYlseFmWE3nZHq"
        "23qSK76H01fuVyWqRIeCYZicW7SQkx8JtoB6gXbek4/U4OJ6pUH0EAf1ct20Tk8R2ClvoBgXbzs1a0yp8wqubYSr"
        "8dpZQW4baz+5P+o/BKcc3B/OJ2B9D4F/mtyG5wjYF4WIQ8JOPuq6JIoObpoZPkC9JLpSNm7EeK/+FdmIMO365klu"
        "C18zi9pq2unXGj2zAPkY8gtL5NPCMZWBw+idIFXtGL5ZaL4eEUJAr+HSL0PvreKc1jS5m5VlVNrPAqtB4e8O6ug/"
        "mU9NULLk1L7Lyc8Lk9HCAxLMeHGdslXV5h2E/pDK6lF85NIdso7y6MMRipxVcDH3VcOk1iE42HnhcoNWYWAcQIha"
        "mqrlbeWHPcwAxUWePVvs9FZxJ1ESnwO8r9zomTrRh2kEfsf/C8cFqwkp5qKJIuX3Q3c7vOdUQASUulmIEb3ys8dd"
        "APvd5vcwbYnXiVI4wEaUhwXSa/JULxl2f1yeC9IfsHsg39yv0q9imn8LfFNw6yX84VysLpiLfJ+x+f0MHyGanpu+"
        "7uauDsUGSDdRNSXmyGSzRgVC3CFI9pX4rjmy8F638dEjdAe4BiA4vZT9y0VmN828xa6SW+KkMDD2DHGOna6QtKc3"
        "y/RIjiWNfchEg+hbCYiSAyhC5PutK838yBwGv5TZBxLp8qvCqqNpMgvEA2izMg7kcGhzSW5hsKoSvo1sKbsi85Ic"
        "kBZTXg==");
}

} // namespace Format4Database
