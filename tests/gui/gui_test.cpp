// The Qt adapters both windows share: hand-overs to the window thread, background runs, waits
// that keep the window alive, and dialogs answered in advance.
#include "gui/background_runner.h"
#include "gui/dialogs.h"
#include "gui/painting_wait.h"
#include "gui/qt_main_thread_dispatcher.h"
#include "gui/status_indicator.h"
#include "gui/widget_colours.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QImage>
#include <QLabel>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvel {

class GuiTest : public QObject {
  Q_OBJECT

 private slots:
  void DispatcherRunsWorkOnTheWindowThread() {
    TQtMainThreadDispatcherScope Scope;
    QThread* Window = QThread::currentThread();
    QThread* RanOn = nullptr;
    bool Direct = false;
    Scope.Dispatcher().RunAndWait([&] { Direct = QThread::currentThread() == Window; });
    QVERIFY(Direct);  // on the window thread itself: at once

    std::string Caught;
    std::thread Other([&] {
      MainThreadDispatcher()->RunAndWait([&] { RanOn = QThread::currentThread(); });
      try {
        MainThreadDispatcher()->RunAndWait([] { throw std::runtime_error("pencere hatası"); });
      } catch (const std::runtime_error& E) {
        Caught = E.what();
      }
    });
    // The other thread waits for the window thread, which serves it while the test waits here.
    QTRY_VERIFY(RanOn != nullptr);
    QTRY_COMPARE(QString::fromStdString(Caught), QString("pencere hatası"));
    Other.join();
    QCOMPARE(RanOn, Window);

    // Posted work never runs inside the caller, even on the window thread: it is queued in order.
    std::vector<int> Order;
    Scope.Dispatcher().Post([&] { Order.push_back(1); });
    Order.push_back(0);
    std::thread([&] { MainThreadDispatcher()->Post([&] { Order.push_back(2); }); }).join();
    QTRY_COMPARE(Order.size(), std::size_t(3));
    QCOMPARE(Order, (std::vector<int>{0, 1, 2}));
  }

  void RunnerHandsEndsToTheWindowThreadAndWaitsForAll() {
    QObject Window;
    std::vector<int> Finished;
    std::atomic<int> Worked{0};
    {
      TBackgroundRunner Runner(Window);
      QVERIFY(!Runner.Busy());
      for (int I = 0; I < 3; ++I) {
        Runner.Run(
            [&, I] {
              QThread::msleep(50 * (3 - I));
              ++Worked;
              if (I == 1) throw std::runtime_error("dropped");
            },
            [&, I] {
              QCOMPARE(QThread::currentThread(), Window.thread());
              Finished.push_back(I);
            });
      }
      QVERIFY(Runner.Busy());
      Runner.WaitForAll();
      QVERIFY(!Runner.Busy());
      QCOMPARE(Finished.size(), std::size_t(3));  // also the run that failed
      // A run still going when the runner goes away is waited for.
      Runner.Run([&] { QThread::msleep(100); ++Worked; });
    }
    QCOMPARE(Worked.load(), 4);
  }

  void WaitsKeepTimersAndHandOversGoing() {
    int Ticks = 0;
    QTimer Timer;
    connect(&Timer, &QTimer::timeout, [&] { ++Ticks; });
    Timer.start(10);
    PaintingPause(std::chrono::milliseconds(200));
    QVERIFY2(Ticks >= 5, qPrintable(QString::number(Ticks)));

    Ticks = 0;
    TQtMainThreadDispatcherScope Scope;
    const int Value = RunWhilePainting([] {
      // A background run may hand work to the window thread while the window waits for it.
      int Seen = 0;
      MainThreadDispatcher()->RunAndWait([&] { Seen = 41; });
      QThread::msleep(100);
      return Seen + 1;
    });
    QCOMPARE(Value, 42);
    QVERIFY(Ticks >= 2);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             RunWhilePainting([]() -> int { throw std::runtime_error("x"); }));
  }

  void DialogsTakeTheirNextAnswerWithoutShowing() {
    TMessageBox::ClearLastShown();
    TMessageBox::SetNextAnswer(QMessageBox::Cancel);
    QCOMPARE(TMessageBox::Question(nullptr, "Soru", "Kaydetmek ister misiniz?"), QMessageBox::Cancel);
    QCOMPARE(TMessageBox::LastShown()->Kind, TBoxKind::bkQuestion);
    QCOMPARE(TMessageBox::LastShown()->Text, QString("Kaydetmek ister misiniz?"));

    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    TMessageBox::Warning(nullptr, "Uyarı", "Lütfen önce yedekleme klasörü seçin!");
    QCOMPARE(TMessageBox::LastShown()->Kind, TBoxKind::bkWarning);
    QCOMPARE(TMessageBox::LastShown()->Text, QString("Lütfen önce yedekleme klasörü seçin!"));

    // Answers are used in order, one per box: a question, then the notice after it.
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QCOMPARE(TMessageBox::Question(nullptr, "Soru", "Kaydetmek ister misiniz?"), QMessageBox::Yes);
    TMessageBox::Information(nullptr, "Bilgi", "Ayarlar kaydedildi.");
    QCOMPARE(TMessageBox::LastShown()->Text, QString("Ayarlar kaydedildi."));
    TMessageBox::SetNextAnswer(QMessageBox::No);
    TMessageBox::ClearNextAnswers();
    TMessageBox::SetNextAnswer(QMessageBox::Cancel);
    QCOMPARE(TMessageBox::Question(nullptr, "Soru", "Kaydetmek ister misiniz?"), QMessageBox::Cancel);

    // The chooser starts at the current folder only when it exists.
    TFolderChooser::SetNextAnswer("/tmp/yedek");
    QCOMPARE(TFolderChooser::Choose(nullptr, "Yedekleme Klasörü Seçin", "/tmp"), QString("/tmp/yedek"));
    QCOMPARE(TFolderChooser::LastShown()->second, QString("/tmp"));
    TFolderChooser::SetNextAnswer(QString());
    QCOMPARE(TFolderChooser::Choose(nullptr, "Yedekleme Klasörü Seçin", "/yok/boyle/klasor"), QString());
    QCOMPARE(TFolderChooser::LastShown()->second, QString());
  }

  void EscapeAnswersCancelOrElseNo() {
    // A real box, answered by the Escape key as a user would.
    const auto PressEscapeOnBox = [] {
      QTimer::singleShot(50, [] {
        QWidget* Box = QApplication::activeModalWidget();
        if (Box != nullptr) QTest::keyClick(Box, Qt::Key_Escape);
      });
    };
    PressEscapeOnBox();
    QCOMPARE(TMessageBox::Question(nullptr, "Soru", "Kaydetmek ister misiniz?"), QMessageBox::Cancel);
    PressEscapeOnBox();
    QCOMPARE(TMessageBox::Question(nullptr, "Soru", "Servisi kaldirmak istediginizden emin misiniz?",
                                   QMessageBox::Yes | QMessageBox::No),
             QMessageBox::No);
  }

  void IndicatorPaintsItsColoursAndLabelsKeepTheirs() {
    TStatusIndicator Indicator;
    Indicator.resize(20, 20);
    Indicator.SetFill(QColor(0x00, 0xFF, 0x00));
    const QImage Image = Indicator.grab().toImage();
    QCOMPARE(Image.pixelColor(10, 10), QColor(0x00, 0xFF, 0x00));
    QVERIFY(Image.pixelColor(0, 0) != QColor(0x00, 0xFF, 0x00));  // round: the corner stays clear

    // A colour set on a parent's background does not reach the fields of its children.
    QWidget Panel;
    QLabel Label(&Panel);
    SetBackgroundColour(Panel, QColor(0xF0, 0xF0, 0xF0));
    SetTextColour(Label, QColor(0x80, 0x80, 0x00));
    QCOMPARE(TextColour(Label), QColor(0x80, 0x80, 0x00));
    QVERIFY(FieldColour(Label) != QColor(0xF0, 0xF0, 0xF0));
  }

  // Log memos need a fixed-width font, told by measuring, whatever the font says of itself.
  void AFixedWidthFontIsChosenByMeasuring() {
    const QFont Proportional("DejaVu Sans", 12);
    QVERIFY(!IsFixedWidth(Proportional));
    for (const QStringList& Families : {QStringList{"DejaVu Sans"}, QStringList{"Consolas"}, QStringList{}}) {
      const QFont Font = FixedWidthFont(Families, 15);
      QVERIFY2(IsFixedWidth(Font), qPrintable(QFontInfo(Font).family()));
      QCOMPARE(Font.pixelSize(), 15);
    }
    QCOMPARE(QFontInfo(FixedWidthFont({"DejaVu Sans Mono"})).family(), QString("DejaVu Sans Mono"));
  }

  // A wait that keeps the window painting ends when its condition holds, or at its limit.
  void PaintingWaitEndsWithItsConditionOrItsLimit() {
    bool Done = false;
    QTimer::singleShot(50, [&] { Done = true; });
    QElapsedTimer Clock;
    Clock.start();
    QVERIFY(PaintingWaitFor([&] { return Done; }, std::chrono::milliseconds(5000)));
    QVERIFY2(Clock.elapsed() < 2000, qPrintable(QString::number(Clock.elapsed())));
    Clock.restart();
    QVERIFY(!PaintingWaitFor([] { return false; }, std::chrono::milliseconds(200)));
    QVERIFY2(Clock.elapsed() >= 190, qPrintable(QString::number(Clock.elapsed())));
  }
};

}  // namespace korvel

QTEST_MAIN(korvel::GuiTest)
#include "gui_test.moc"
