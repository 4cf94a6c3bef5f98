<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr_TR">
    <context>
        <name>AnalogInputCard</name>
        <message>
            <source>Input Type:</source>
            <translation>Giriş Tipi:</translation>
        </message>
        <message>
            <source>DC Voltage</source>
            <translation>DC Gerilim</translation>
        </message>
        <message>
            <source>Current</source>
            <translation>Akım</translation>
        </message>
        <message>
            <source>Bridge</source>
            <translation>Köprü</translation>
        </message>
        <message>
            <source>Thermocouple</source>
            <translation>Termokupl</translation>
        </message>
        <message>
            <source>RTD - Resistor</source>
            <translation>RTD - Direnç</translation>
        </message>
        <message>
            <source>Input Name:</source>
            <translation>Giriş Adı:</translation>
        </message>
        <message>
            <source>Range:</source>
            <translation>Aralık:</translation>
        </message>
        <message>
            <source>Physical Unit:</source>
            <translation>Fiziksel Birim:</translation>
        </message>
        <message>
            <source>Type:</source>
            <translation>Tip:</translation>
        </message>
        <message>
            <source>Ratiometric</source>
            <translation>Oransal</translation>
        </message>
        <message>
            <source>Strain Gage</source>
            <translation>Gerinim Ölçer</translation>
        </message>
        <message>
            <source>CSJ disable</source>
            <translation>CSJ devre dışı</translation>
        </message>
        <message>
            <source>Connection Type:</source>
            <translation>Bağlantı Tipi:</translation>
        </message>
        <message>
            <source>Quarter Bridge – Axial &amp; Bending</source>
            <translation>Çeyrek Köprü – Eksenel ve Eğilme</translation>
        </message>
        <message>
            <source>Quarter Bridge - With Dummy Gauge - Axial &amp; Bending</source>
            <translation>Çeyrek Köprü - Kukla Ölçerli - Eksenel ve Eğilme</translation>
        </message>
        <message>
            <source>Half Bridge – Poisson – Axial &amp; Bending</source>
            <translation>Yarım Köprü – Poisson – Eksenel ve Eğilme</translation>
        </message>
        <message>
            <source>Half Bridge - Bending</source>
            <translation>Yarım Köprü - Eğilme</translation>
        </message>
        <message>
            <source>Half Bridge - Axial</source>
            <translation>Yarım Köprü - Eksenel</translation>
        </message>
        <message>
            <source>Half Bridge - With Dummy Gauges - Axial</source>
            <translation>Yarım Köprü - Kukla Ölçerli - Eksenel</translation>
        </message>
        <message>
            <source>Full Bridge – Poisson – Axial &amp; Bending</source>
            <translation>Tam Köprü – Poisson – Eksenel ve Eğilme</translation>
        </message>
        <message>
            <source>Full Bridge - Bending</source>
            <translation>Tam Köprü - Eğilme</translation>
        </message>
        <message>
            <source>Full Bridge - Poisson - Axial</source>
            <translation>Tam Köprü - Poisson - Eksenel</translation>
        </message>
        <message>
            <source>Full Bridge – Poisson – Bending</source>
            <translation>Tam Köprü – Poisson – Eğilme</translation>
        </message>
        <message>
            <source>Full Bridge - Torsion</source>
            <translation>Tam Köprü - Burulma</translation>
        </message>
        <message>
            <source>Gauge Factor:</source>
            <translation>Ölçer Faktörü:</translation>
        </message>
        <message>
            <source>Poisson ratio:</source>
            <translation>Poisson oranı:</translation>
        </message>
        <message>
            <source>Scaling: 1st</source>
            <translation>Ölçekleme: 1.</translation>
        </message>
        <message>
            <source>Scaling: 2nd</source>
            <translation>Ölçekleme: 2.</translation>
        </message>
        <message>
            <source>Value:</source>
            <translation>Değer:</translation>
        </message>
        <message>
            <source>Cancel Tare</source>
            <translation>Darayı İptal Et</translation>
        </message>
        <message>
            <source>Tare</source>
            <translation>Dara</translation>
        </message>
        <message>
            <source>Resistor: (Ω)</source>
            <translation>Direnç: (Ω)</translation>
        </message>
        <message>
            <source>Currently not available.</source>
            <translation>Şu anda kullanılamıyor.</translation>
        </message>
    </context>
    <context>
        <name>ChannelSelectionDialog</name>
        <message>
            <source>Select channels to load</source>
            <translation>Yüklenecek kanalları seçin</translation>
        </message>
        <message>
            <source>Channel 1</source>
            <translation>Kanal 1</translation>
        </message>
        <message>
            <source>Channel 2</source>
            <translation>Kanal 2</translation>
        </message>
        <message>
            <source>Channel 3</source>
            <translation>Kanal 3</translation>
        </message>
        <message>
            <source>Channel 4</source>
            <translation>Kanal 4</translation>
        </message>
        <message>
            <source>Encoder</source>
            <translation>Enkoder</translation>
        </message>
    </context>
    <context>
        <name>ChannelStatisticsBox</name>
        <message>
            <source>Value:</source>
            <translation>Değer:</translation>
        </message>
        <message>
            <source>Max:</source>
            <translation>Maks:</translation>
        </message>
        <message>
            <source>Mean:</source>
            <translation>Ortalama:</translation>
        </message>
        <message>
            <source>Min:</source>
            <translation>Min:</translation>
        </message>
        <message>
            <source>Filter:</source>
            <translation>Filtre:</translation>
        </message>
        <message>
            <source>Disable</source>
            <translation>Devre dışı</translation>
        </message>
        <message>
            <source>50 Hz Rejection</source>
            <translation>50 Hz Bastırma</translation>
        </message>
        <message>
            <source>FIR Low Pass</source>
            <translation>FIR Alçak Geçiren</translation>
        </message>
        <message>
            <source>Moving Average</source>
            <translation>Hareketli Ortalama</translation>
        </message>
    </context>
    <context>
        <name>ConnectDialog</name>
        <message>
            <source>Choose connection type</source>
            <translation>Bağlantı tipini seçin</translation>
        </message>
        <message>
            <source>Download from device</source>
            <translation>Cihazdan indir</translation>
        </message>
        <message>
            <source>Upload to device</source>
            <translation>Cihaza yükle</translation>
        </message>
    </context>
    <context>
        <name>CustomPlotItem</name>
        <message>
            <source>Time</source>
            <translation>Zaman</translation>
        </message>
        <message>
            <source>All Signals</source>
            <translation>Tüm Sinyaller</translation>
        </message>
        <message>
            <source>Encoder</source>
            <translation>Enkoder</translation>
        </message>
        <message>
            <source>Not all of %1 could be read.</source>
            <translation>%1 dosyasının tamamı okunamadı.</translation>
        </message>
        <message>
            <source>Rows left out: %1</source>
            <translation>Dışarıda bırakılan satırlar: %1</translation>
        </message>
        <message>
            <source>Values left out (gaps in the lines): %1</source>
            <translation>Dışarıda bırakılan değerler (çizgilerdeki boşluklar): %1</translation>
        </message>
        <message>
            <source>Warning</source>
            <translation>Uyarı</translation>
        </message>
    </context>
    <context>
        <name>DisconnectDialog</name>
        <message>
            <source>Disconnect from device</source>
            <translation>Cihaz bağlantısını kes</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>İptal</translation>
        </message>
        <message>
            <source>Confirm</source>
            <translation>Onayla</translation>
        </message>
    </context>
    <context>
        <name>MainWindow</name>
        <message>
            <source>Save time: </source>
            <translation>Kayıt zamanı: </translation>
        </message>
        <message>
            <source>Notes: </source>
            <translation>Notlar: </translation>
        </message>
        <message>
            <source>Time</source>
            <translation>Zaman</translation>
        </message>
        <message>
            <source>Sample</source>
            <translation>Örnek</translation>
        </message>
        <message>
            <source>Warning</source>
            <translation>Uyarı</translation>
        </message>
        <message>
            <source>Please first plug a measurement device
 to your computer.</source>
            <translation>Lütfen önce bilgisayarınıza bir ölçüm cihazı
 takın.</translation>
        </message>
        <message>
            <source>Connecting to device...</source>
            <translation>Cihaza bağlanılıyor...</translation>
        </message>
        <message>
            <source>Unable to access because file is open.</source>
            <translation>Dosya açık olduğundan erişilemiyor</translation>
        </message>
        <message>
            <source>The recording was stopped because its file could not be written:
%1</source>
            <translation>Kayıt dosyası yazılamadığı için kayıt durduruldu:
%1</translation>
        </message>
        <message>
            <source>Tare operation in progress...</source>
            <translation>Dara işlemi sürüyor...</translation>
        </message>
        <message>
            <source>Cancel Tare operation in progress...</source>
            <translation>Dara iptal işlemi sürüyor...</translation>
        </message>
        <message>
            <source>The configuration could not be saved: no file name was given.</source>
            <translation>Konfigürasyon kaydedilemedi: dosya adı verilmedi.</translation>
        </message>
        <message>
            <source>The configuration could not be saved to %1.
Please check the folder and try again.</source>
            <translation>Konfigürasyon %1 konumuna kaydedilemedi.
Lütfen klasörü kontrol edip tekrar deneyin.</translation>
        </message>
        <message>
            <source>The selected file is not an KOLIX-9RX configuration export (schema stamp missing). Import cancelled; nothing was changed.</source>
            <translation>Seçilen dosya bir KOLIX-9RX konfigürasyon dışa aktarımı değil (şema damgası yok). İçe aktarma iptal edildi; hiçbir şey değiştirilmedi.</translation>
        </message>
        <message>
            <source>The configuration file was created by a newer software version (schema %1). Import cancelled; nothing was changed.</source>
            <translation>Konfigürasyon dosyası daha yeni bir yazılım sürümüyle oluşturulmuş (şema %1). İçe aktarma iptal edildi; hiçbir şey değiştirilmedi.</translation>
        </message>
        <message>
            <source>The configuration file is incomplete (missing keys - possibly a truncated copy). Import cancelled; nothing was changed.</source>
            <translation>Konfigürasyon dosyası eksik (anahtarlar kayıp — kesilmiş bir kopya olabilir). İçe aktarma iptal edildi; hiçbir şey değiştirilmedi.</translation>
        </message>
        <message>
            <source>Saved configuration does not match the device read-back.
Please save again and check your settings.</source>
            <translation>Kaydedilen konfigürasyon cihazdan geri okunanla eşleşmiyor.
Lütfen tekrar kaydedin ve ayarlarınızı kontrol edin.</translation>
        </message>
        <message>
            <source>Save could not be verified: configuration read-back failed.
Please reconnect and check your settings before saving again.</source>
            <translation>Kayıt doğrulanamadı: konfigürasyon geri okunamadı.
Lütfen tekrar kaydetmeden önce yeniden bağlanıp ayarlarınızı kontrol edin.</translation>
        </message>
        <message>
            <source>Device configuration could not be read.
Displayed settings may be incomplete - please reconnect (download from device) before saving.</source>
            <translation>Cihaz konfigürasyonu okunamadı.
Gösterilen ayarlar eksik olabilir - kaydetmeden önce lütfen yeniden bağlanın (cihazdan indirin).</translation>
        </message>
        <message>
            <source>Device does not respond.

Please restart your device and try again.</source>
            <translation>Cihaz yanıt vermiyor.

Lütfen cihazınızı yeniden başlatıp tekrar deneyin.</translation>
        </message>
        <message>
            <source>The connection to the device was lost while its configuration was being transferred.

Please check the cable and connect again.</source>
            <translation>Konfigürasyon aktarılırken cihazla bağlantı koptu.

Lütfen kabloyu kontrol edip yeniden bağlanın.</translation>
        </message>
        <message>
            <source>Device is not ready (connection unstable).
Please wait for a stable connection and try again.</source>
            <translation>Cihaz hazır değil (bağlantı kararsız).
Lütfen bağlantının kararlı hale gelmesini bekleyip tekrar deneyin.</translation>
        </message>
        <message>
            <source>Last configuration read from the device failed.
Please reconnect (download from device) before saving to permanent memory.</source>
            <translation>Cihazdan son konfigürasyon okuması başarısız oldu.
Kalıcı belleğe kaydetmeden önce lütfen yeniden bağlanın (cihazdan indirin).</translation>
        </message>
        <message>
            <source>Saving configuration to permanent memory. Please wait...</source>
            <translation>Konfigürasyon kalıcı belleğe kaydediliyor. Lütfen bekleyin...</translation>
        </message>
        <message>
            <source>Connection lost while saving to permanent memory.
Please reconnect and save again.</source>
            <translation>Kalıcı belleğe kaydederken bağlantı koptu.
Lütfen yeniden bağlanıp tekrar kaydedin.</translation>
        </message>
        <message>
            <source>Save to permanent memory could not be verified.
Please try again.</source>
            <translation>Kalıcı belleğe kayıt doğrulanamadı.
Lütfen tekrar deneyin.</translation>
        </message>
        <message>
            <source>Verifying configuration (read-back)...</source>
            <translation>Konfigürasyon doğrulanıyor (geri okuma)...</translation>
        </message>
        <message>
            <source>Success</source>
            <translation>Başarılı</translation>
        </message>
        <message>
            <source>Calibration data saved to:
%1</source>
            <translation>Kalibrasyon verisi kaydedildi:
%1</translation>
        </message>
        <message>
            <source>Error</source>
            <translation>Hata</translation>
        </message>
        <message>
            <source>Could not create file!
%1</source>
            <translation>Dosya oluşturulamadı!
%1</translation>
        </message>
        <message>
            <source>A calibration operation is already in progress.</source>
            <translation>Bir kalibrasyon işlemi zaten sürüyor.</translation>
        </message>
        <message>
            <source>Device is not connected.</source>
            <translation>Cihaz bağlı değil.</translation>
        </message>
        <message>
            <source>Calibration upload requires firmware 4.02 or newer.
This device reports version %1.</source>
            <translation>Kalibrasyon yükleme için yazılım sürümü 4.02 veya daha yenisi gerekir.
Bu cihazın sürümü %1.</translation>
        </message>
        <message>
            <source>Calibration file could not be opened:
%1</source>
            <translation>Kalibrasyon dosyası açılamadı:
%1</translation>
        </message>
        <message>
            <source>Invalid calibration file (line %1):
%2</source>
            <translation>Geçersiz kalibrasyon dosyası (satır %1):
%2</translation>
        </message>
        <message>
            <source>Invalid calibration file: duplicate index %1 (line %2)</source>
            <translation>Geçersiz kalibrasyon dosyası: tekrarlanan indeks %1 (satır %2)</translation>
        </message>
        <message>
            <source>Invalid calibration file: %1 of %2 values are missing.</source>
            <translation>Geçersiz kalibrasyon dosyası: %2 değerin %1 tanesi eksik.</translation>
        </message>
        <message>
            <source>Backing up current device calibration...</source>
            <translation>Cihazın mevcut kalibrasyonu yedekleniyor...</translation>
        </message>
        <message>
            <source>Saving calibration to permanent memory. Please wait...</source>
            <translation>Kalibrasyon kalıcı belleğe kaydediliyor. Lütfen bekleyin...</translation>
        </message>
        <message>
            <source>Could not write the automatic backup file.
Upload cancelled.</source>
            <translation>Otomatik yedek dosyası yazılamadı.
Yükleme iptal edildi.</translation>
        </message>
        <message>
            <source>Uploading calibration to device. Please wait...</source>
            <translation>Kalibrasyon cihaza yükleniyor. Lütfen bekleyin...</translation>
        </message>
        <message>
            <source>Calibration uploaded and verified by read-back (temporary - RAM only).
Verify your measurements, then use SAVE TO DEVICE FLASH
to make it permanent.</source>
            <translation>Kalibrasyon yüklendi ve geri okumayla doğrulandı (geçici - yalnızca RAM).
Ölçümlerinizi doğrulayın, ardından kalıcı yapmak için
CİHAZ FLAŞINA KAYDET düğmesini kullanın.</translation>
        </message>
        <message>
            <source>Read-back verification FAILED: device data does not match the file.
The device may have rejected the block (checksum) or is in an
unexpected state. Do NOT save to flash; reconnect and try again.</source>
            <translation>Geri okuma doğrulaması BAŞARISIZ: cihaz verisi dosyayla eşleşmiyor.
Cihaz bloğu reddetmiş (sağlama toplamı) ya da beklenmeyen
bir durumda olabilir. Flaşa KAYDETMEYİN; yeniden bağlanıp tekrar deneyin.</translation>
        </message>
        <message>
            <source>Automatic backup failed: device did not respond to the
calibration read command. Upload cancelled.
(Check that firmware is 4.02 or newer.)</source>
            <translation>Otomatik yedekleme başarısız: cihaz kalibrasyon okuma
komutuna yanıt vermedi. Yükleme iptal edildi.
(Yazılım sürümünün 4.02 veya daha yeni olduğunu kontrol edin.)</translation>
        </message>
        <message>
            <source>Read-back verification timed out: device did not respond.
Do NOT save to flash; check the device state and try again.</source>
            <translation>Geri okuma doğrulaması zaman aşımına uğradı: cihaz yanıt vermedi.
Flaşa KAYDETMEYİN; cihazın durumunu kontrol edip tekrar deneyin.</translation>
        </message>
        <message>
            <source>Timeout</source>
            <translation>Zaman aşımı</translation>
        </message>
        <message>
            <source>Calibration data download timed out.
Please try again.</source>
            <translation>Kalibrasyon verisi indirme zaman aşımına uğradı.
Lütfen tekrar deneyin.</translation>
        </message>
        <message>
            <source>Connection lost while sending.
Please reconnect and try again.</source>
            <translation>Gönderim sırasında bağlantı koptu.
Lütfen yeniden bağlanıp tekrar deneyin.</translation>
        </message>
        <message>
            <source>Sending could not be verified.
Please try again.</source>
            <translation>Gönderim doğrulanamadı.
Lütfen tekrar deneyin.</translation>
        </message>
        <message>
            <source>Calibration saved to device permanent memory.</source>
            <translation>Kalibrasyon cihazın kalıcı belleğine kaydedildi.</translation>
        </message>
        <message>
            <source>Verifying calibration (read-back)...</source>
            <translation>Kalibrasyon doğrulanıyor (geri okuma)...</translation>
        </message>
        <message>
            <source>Warning!</source>
            <translation>Uyarı!</translation>
        </message>
        <message>
            <source>Firmware update program not installed.
Please run installer again.</source>
            <translation>Yazılım güncelleme programı yüklü değil.
Lütfen kurulumu yeniden çalıştırın.</translation>
        </message>
        <message>
            <source>Firmware update is in progress. Please wait.</source>
            <translation>Yazılım güncellemesi sürüyor. Lütfen bekleyin.</translation>
        </message>
        <message>
            <source>Information</source>
            <translation>Bilgi</translation>
        </message>
        <message>
            <source>Firmware Update</source>
            <translation>Yazılım Güncelleme</translation>
        </message>
        <message>
            <source>ADC offset calibration is in progress. Please wait...</source>
            <translation>ADC ofset kalibrasyonu sürüyor. Lütfen bekleyin...</translation>
        </message>
        <message>
            <source>ADC gain calibration is in progress. Please wait...</source>
            <translation>ADC kazanç kalibrasyonu sürüyor. Lütfen bekleyin...</translation>
        </message>
        <message>
            <source>Current source calibration is in progress. Please wait...</source>
            <translation>Akım kaynağı kalibrasyonu sürüyor. Lütfen bekleyin...</translation>
        </message>
        <message>
            <source>The firmware update program could not be started (%1).

The device waits in its boot loader. Run the update again once the update program is installed, or unplug and replug the device to return to measuring.</source>
            <translation>Yazılım güncelleme programı başlatılamadı (%1).

Cihaz önyükleyicisinde bekliyor. Güncelleme programı yüklendikten sonra güncellemeyi yeniden çalıştırın ya da ölçüme dönmek için cihazın kablosunu çıkarıp yeniden takın.</translation>
        </message>
        <message>
            <source>%1 is not a configuration export: a configuration file is a regular file of at most %2 bytes. Import cancelled; nothing was changed.</source>
            <translation>%1 bir konfigürasyon dışa aktarımı değil: bir konfigürasyon dosyası en fazla %2 baytlık normal bir dosyadır. İçe aktarma iptal edildi; hiçbir şey değiştirilmedi.</translation>
        </message>
        <message>
            <source>Calibration file is too large:
%1
A calibration file holds at most %2 bytes.</source>
            <translation>Kalibrasyon dosyası çok büyük:
%1
Bir kalibrasyon dosyası en fazla %2 bayt tutar.</translation>
        </message>
        <message>
            <source>the connection to the device could not be restored.</source>
            <translation>cihazla bağlantı yeniden kurulamadı.</translation>
        </message>
        <message>
            <source>The device port %1 could not be opened:
%2</source>
            <translation>Cihaz portu %1 açılamadı:
%2</translation>
        </message>
        <message>
            <source>the device was disconnected.</source>
            <translation>cihazın bağlantısı kesildi.</translation>
        </message>
        <message>
            <source>the connection to the device was lost.</source>
            <translation>cihazla bağlantı koptu.</translation>
        </message>
        <message>
            <source>the measurement was stopped (the measurement page was left).</source>
            <translation>ölçüm durduruldu (ölçüm sayfasından çıkıldı).</translation>
        </message>
        <message>
            <source>The recording has ended: %1
What was recorded is in:
%2</source>
            <translation>Kayıt sona erdi: %1
Kaydedilenler şu dosyada:
%2</translation>
        </message>
        <message>
            <source>Your user account may not use this port: on Linux it must belong to the group that owns the serial device (dialout on Debian; here "%1"). Add it, for example with
    sudo usermod -aG %1 $USER
then log out and log in again.</source>
            <translation>Kullanıcı hesabınız bu portu kullanamıyor: Linux'ta hesabın seri cihazın sahibi olan gruba üye olması gerekir (Debian'da dialout; burada "%1"). Hesabı gruba ekleyin, örneğin
    sudo usermod -aG %1 $USER
ardından oturumu kapatıp yeniden açın.</translation>
        </message>
        <message>
            <source>Firmware update program %1 was found but cannot be run: it is not executable.
Make it executable or run installer again.</source>
            <translation>Yazılım güncelleme programı %1 bulundu ancak çalıştırılamıyor: çalıştırma izni yok.
Çalıştırılabilir yapın ya da kurulumu yeniden çalıştırın.</translation>
        </message>
        <message>
            <source>%1 is not a configuration export: it holds binary data, which a configuration file never does. Import cancelled; nothing was changed.</source>
            <translation>%1 bir konfigürasyon dışa aktarımı değil: bir konfigürasyon dosyasında hiç bulunmayan ikili veri içeriyor. İçe aktarma iptal edildi; hiçbir şey değiştirilmedi.</translation>
        </message>
        <message>
            <source>The settings file could not be read:
%1
The program starts with its default settings; the file was moved beside it as %2.</source>
            <translation>Ayar dosyası okunamadı:
%1
Program varsayılan ayarlarıyla başlıyor; dosya aynı klasöre %2 adıyla taşındı.</translation>
        </message>
        <message>
            <source>A copy of the damaged file was kept beside it as %1.</source>
            <translation>Hasarlı dosyanın bir kopyası aynı klasörde %1 adıyla saklandı.</translation>
        </message>
        <message>
            <source>The settings cannot be saved: the program cannot write the settings file
%1
Changes made while the program runs are lost when it closes.</source>
            <translation>Ayarlar kaydedilemiyor: program ayar dosyasına yazamıyor
%1
Program çalışırken yapılan değişiklikler program kapandığında kaybolur.</translation>
        </message>
        <message>
            <source>Your user account may not use this port. Ask the administrator of this computer for read and write access to %1.</source>
            <translation>Kullanıcı hesabınız bu portu kullanamıyor. Bu bilgisayarın yöneticisinden %1 için okuma ve yazma izni isteyin.</translation>
        </message>
        <message>
            <source>a whole number</source>
            <translation>bir tam sayı</translation>
        </message>
        <message>
            <source>true or false</source>
            <translation>true ya da false</translation>
        </message>
        <message>
            <source>a number the device can take</source>
            <translation>cihazın alabileceği bir sayı</translation>
        </message>
        <message>
            <source>a single text</source>
            <translation>tek bir metin</translation>
        </message>
        <message>
            <source>The setting %1 in the configuration file holds "%2", which is not %3. Import cancelled; nothing was changed.</source>
            <translation>Konfigürasyon dosyasındaki %1 ayarı "%2" değerini içeriyor; bu %3 değil. İçe aktarma iptal edildi; hiçbir şey değiştirilmedi.</translation>
        </message>
        <message>
            <source>The settings file was damaged:
%1</source>
            <translation>Ayar dosyası hasarlıydı:
%1</translation>
        </message>
        <message>
            <source>The settings missing from it were reset to their defaults.</source>
            <translation>Dosyada eksik olan ayarlar varsayılan değerlerine döndürüldü.</translation>
        </message>
        <message>
            <source>These settings held values that could not be read and were reset to their defaults: %1.</source>
            <translation>Şu ayarların değerleri okunamadı ve varsayılan değerlerine döndürüldü: %1.</translation>
        </message>
        <message>
            <source>The settings could not be saved to
%1
The changes made while the program ran are lost.</source>
            <translation>Ayarlar şuraya kaydedilemedi:
%1
Program çalışırken yapılan değişiklikler kayboldu.</translation>
        </message>
        <message>
            <source>The recording was stopped because the disk is full:
%1</source>
            <translation>Disk dolduğu için kayıt durduruldu:
%1</translation>
        </message>
        <message>
            <source>a whole number from %1 to %2</source>
            <translation>%1 ile %2 arasında bir tam sayı</translation>
        </message>
        <message>
            <source>The connection to the device was lost before the imported configuration had reached it. The device may still hold the configuration it had before the import.

Connect again with "Upload to device" to send it the configuration the program shows.</source>
            <translation>İçe aktarılan konfigürasyon cihaza ulaşmadan cihazla bağlantı koptu. Cihaz hâlâ içe aktarmadan önceki konfigürasyonunu tutuyor olabilir.

Programın gösterdiği konfigürasyonu cihaza göndermek için "Cihaza yükle" ile yeniden bağlanın.</translation>
        </message>
        <message>
            <source>The connection to the device was lost before a changed setting had reached it. The device may still hold the configuration it had before the change.

Connect again with "Upload to device" to send it the configuration the program shows.</source>
            <translation>Değiştirilen bir ayar cihaza ulaşmadan cihazla bağlantı koptu. Cihaz hâlâ değişiklikten önceki konfigürasyonunu tutuyor olabilir.

Programın gösterdiği konfigürasyonu cihaza göndermek için "Cihaza yükle" ile yeniden bağlanın.</translation>
        </message>
        <message>
            <source>The configuration read from the device held values this program cannot use. These settings were set to their defaults: %1.</source>
            <translation>Cihazdan okunan konfigürasyonda bu programın kullanamadığı değerler vardı. Şu ayarlar varsayılan değerlerine getirildi: %1.</translation>
        </message>
        <message>
            <source>The connection to the device is back, and the configuration the program shows has now reached the device.</source>
            <translation>Cihazla bağlantı yeniden kuruldu ve programın gösterdiği konfigürasyon artık cihaza ulaştı.</translation>
        </message>
        <message>
            <source>A recording is running. Stop the recording before loading a configuration. Import cancelled; nothing was changed.</source>
            <translation>Bir kayıt sürüyor. Bir konfigürasyon yüklemeden önce kaydı durdurun. İçe aktarma iptal edildi; hiçbir şey değiştirilmedi.</translation>
        </message>
    </context>
    <context>
        <name>MainWindowVM</name>
        <message>
            <source>%1 is not a recording: line %2 is longer than %3 bytes.</source>
            <translation>%1 bir kayıt değil: %2. satır %3 bayttan uzun.</translation>
        </message>
        <message>
            <source>Warning</source>
            <translation>Uyarı</translation>
        </message>
        <message>
            <source>The file %1 holds no recording: %2</source>
            <translation>%1 dosyası kayıt içermiyor: %2</translation>
        </message>
        <message>
            <source>the file is empty.</source>
            <translation>dosya boş.</translation>
        </message>
        <message>
            <source>it is not a text file.</source>
            <translation>dosya bir metin dosyası değil.</translation>
        </message>
        <message>
            <source>its fourth line holds no column titles (time, sample and four channels).</source>
            <translation>dördüncü satırında sütun başlıkları (zaman, örnek ve dört kanal) yok.</translation>
        </message>
    </context>
    <context>
        <name>QPlatformTheme</name>
        <message>
            <source>OK</source>
            <translation>Tamam</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>İptal</translation>
        </message>
    </context>
    <context>
        <name>RecordingRefusal</name>
        <message>
            <source>%1 cannot be read: it does not exist.</source>
            <translation>%1 okunamıyor: böyle bir dosya yok.</translation>
        </message>
        <message>
            <source>%1 cannot be read: it is a link to a file that does not exist.</source>
            <translation>%1 okunamıyor: var olmayan bir dosyaya giden bir bağlantı.</translation>
        </message>
        <message>
            <source>%1 is not a recording: it is a folder.</source>
            <translation>%1 bir kayıt değil: bir klasör.</translation>
        </message>
        <message>
            <source>%1 is not a recording: it is a named pipe, not a file.</source>
            <translation>%1 bir kayıt değil: bir dosya değil, adlandırılmış bir kanal (named pipe).</translation>
        </message>
        <message>
            <source>%1 is not a recording: it is a socket, not a file.</source>
            <translation>%1 bir kayıt değil: bir dosya değil, bir soket.</translation>
        </message>
        <message>
            <source>%1 is not a recording: it is a device, not a file.</source>
            <translation>%1 bir kayıt değil: bir dosya değil, bir aygıt.</translation>
        </message>
        <message>
            <source>%1 is not a recording: it is not a regular file.</source>
            <translation>%1 bir kayıt değil: normal bir dosya değil.</translation>
        </message>
        <message>
            <source>%1 cannot be read: you have no permission to read it.</source>
            <translation>%1 okunamıyor: bu dosyayı okuma izniniz yok.</translation>
        </message>
        <message>
            <source>%1 cannot be read: %2</source>
            <translation>%1 okunamıyor: %2</translation>
        </message>
        <message>
            <source>%1 is not a recording: it holds %2 bytes, and a recording part holds at most %3 bytes.</source>
            <translation>%1 bir kayıt değil: %2 bayt tutuyor, bir kayıt parçası ise en fazla %3 bayt tutar.</translation>
        </message>
        <message>
            <source>%1 is not a recording: it is saved as UTF-16 text, and recordings are UTF-8 text.</source>
            <translation>%1 bir kayıt değil: UTF-16 metin olarak kaydedilmiş, kayıtlar ise UTF-8 metindir.</translation>
        </message>
    </context>
    <context>
        <name>UpdatesVM</name>
        <message>
            <source>Recording is in progress. Stop the recording before updating the firmware.</source>
            <translation>Kayıt sürüyor. Yazılımı güncellemeden önce kaydı durdurun.</translation>
        </message>
        <message>
            <source>Selected file does not exist.</source>
            <translation>Seçilen dosya mevcut değil.</translation>
        </message>
        <message>
            <source>Selected file is not a .bin firmware image.</source>
            <translation>Seçilen dosya bir .bin yazılım görüntüsü değil.</translation>
        </message>
        <message>
            <source>File is too small for an application image (%1 KB). It may be a bootloader or partial file.</source>
            <translation>Dosya bir uygulama görüntüsü için çok küçük (%1 KB). Bir önyükleyici ya da eksik bir dosya olabilir.</translation>
        </message>
        <message>
            <source>File is larger than the 48 KB application area (%1 KB). This is not a valid KOLIX application image.</source>
            <translation>Dosya 48 KB uygulama alanından büyük (%1 KB). Bu geçerli bir KOLIX uygulama görüntüsü değil.</translation>
        </message>
    </context>
    <context>
        <name>about</name>
        <message>
            <source>GUI Version:</source>
            <translation>Arayüz Sürümü:</translation>
        </message>
        <message>
            <source>© Dunvarik Measurement Technologies. This program is provided under the terms of its licence agreement; see %1 for the Qt libraries it uses.</source>
            <translation>© Dunvarik Measurement Technologies. Bu program, lisans sözleşmesinin koşulları altında sunulmaktadır; kullandığı Qt kütüphaneleri için bkz. %1.</translation>
        </message>
        <message>
            <source>the licence notice</source>
            <translation>lisans bildirimi</translation>
        </message>
    </context>
    <context>
        <name>analogInputs</name>
        <message>
            <source>Analog Inputs</source>
            <translation>Analog Girişler</translation>
        </message>
        <message>
            <source>Save to permanent memory</source>
            <translation>Kalıcı belleğe kaydet</translation>
        </message>
        <message>
            <source>Flash write</source>
            <translation>Flaş yazma</translation>
        </message>
        <message>
            <source>Configuration data succesfully written to non-volatile memory.</source>
            <translation>Konfigürasyon verisi kalıcı belleğe başarıyla yazıldı.</translation>
        </message>
    </context>
    <context>
        <name>analogOutputs</name>
        <message>
            <source>Currently Analog Outputs not available.</source>
            <translation>Analog Çıkışlar şu anda kullanılamıyor.</translation>
        </message>
    </context>
    <context>
        <name>appSettings</name>
        <message>
            <source>10V excitation enable</source>
            <translation>10V uyarım etkin</translation>
        </message>
        <message>
            <source>Sensor excitation</source>
            <translation>Sensör uyarımı</translation>
        </message>
        <message>
            <source>Sampling rate (sps):</source>
            <translation>Örnekleme hızı (sps):</translation>
        </message>
        <message>
            <source>Significant digit:</source>
            <translation>Anlamlı basamak:</translation>
        </message>
        <message>
            <source>Language:</source>
            <translation>Dil:</translation>
        </message>
        <message>
            <source>Theme:</source>
            <translation>Tema:</translation>
        </message>
        <message>
            <source>Dark</source>
            <translation>Koyu</translation>
        </message>
        <message>
            <source>Light</source>
            <translation>Açık</translation>
        </message>
        <message>
            <source>Font size:</source>
            <translation>Yazı boyutu:</translation>
        </message>
        <message>
            <source>Font:</source>
            <translation>Yazı tipi:</translation>
        </message>
        <message>
            <source>System default</source>
            <translation>Sistem varsayılanı</translation>
        </message>
        <message>
            <source>Font family takes full effect after restart</source>
            <translation>Yazı tipi ailesi yeniden başlatmadan sonra tam etkili olur</translation>
        </message>
        <message>
            <source>Reset font</source>
            <translation>Yazı tipini sıfırla</translation>
        </message>
        <message>
            <source>Save to permanent memory</source>
            <translation>Kalıcı belleğe kaydet</translation>
        </message>
        <message>
            <source>Flash write</source>
            <translation>Flaş yazma</translation>
        </message>
        <message>
            <source>Configuration data succesfully written to non-volatile memory.</source>
            <translation>Konfigürasyon verisi kalıcı belleğe başarıyla yazıldı.</translation>
        </message>
    </context>
    <context>
        <name>calibration</name>
        <message>
            <source>Password not correct!</source>
            <translation>Parola yanlış!</translation>
        </message>
        <message>
            <source>ADC Calibration</source>
            <translation>ADC Kalibrasyonu</translation>
        </message>
        <message>
            <source>ADC offset calibration</source>
            <translation>ADC ofset kalibrasyonu</translation>
        </message>
        <message>
            <source>Apply 0V to all analog input ports</source>
            <translation>Tüm analog giriş portlarına 0V uygulayın</translation>
        </message>
        <message>
            <source>ADC gain calibration</source>
            <translation>ADC kazanç kalibrasyonu</translation>
        </message>
        <message>
            <source>Apply your maximum voltage to all analog input ports</source>
            <translation>Tüm analog giriş portlarına en yüksek gerilimi uygulayın</translation>
        </message>
        <message>
            <source>Channel:</source>
            <translation>Kanal:</translation>
        </message>
        <message>
            <source>Channel 1</source>
            <translation>Kanal 1</translation>
        </message>
        <message>
            <source>Channel 2</source>
            <translation>Kanal 2</translation>
        </message>
        <message>
            <source>Channel 3</source>
            <translation>Kanal 3</translation>
        </message>
        <message>
            <source>Channel 4</source>
            <translation>Kanal 4</translation>
        </message>
        <message>
            <source>Range:</source>
            <translation>Aralık:</translation>
        </message>
        <message>
            <source>Current Source Calibration</source>
            <translation>Akım Kaynağı Kalibrasyonu</translation>
        </message>
        <message>
            <source>Current source calibration</source>
            <translation>Akım kaynağı kalibrasyonu</translation>
        </message>
        <message>
            <source>Connect 100 ohm resistor to all analog input ports</source>
            <translation>Tüm analog giriş portlarına 100 ohm direnç bağlayın</translation>
        </message>
        <message>
            <source>Calibration Backup / Restore</source>
            <translation>Kalibrasyon Yedekleme / Geri Yükleme</translation>
        </message>
        <message>
            <source>DOWNLOAD CALIBRATION</source>
            <translation>KALİBRASYONU İNDİR</translation>
        </message>
        <message>
            <source>UPLOAD CALIBRATION</source>
            <translation>KALİBRASYONU YÜKLE</translation>
        </message>
        <message>
            <source>SAVE TO DEVICE FLASH</source>
            <translation>CİHAZ FLAŞINA KAYDET</translation>
        </message>
        <message>
            <source>The device's PERMANENT calibration will be overwritten.
It is recommended to download a backup first. Continue?</source>
            <translation>Cihazın KALICI kalibrasyonunun üzerine yazılacak.
Önce bir yedek indirmeniz önerilir. Devam edilsin mi?</translation>
        </message>
        <message>
            <source>Download saves the device calibration as an editable text file (Documents/Dunvarik_Measurement_Technologies/Calibration). Upload loads a file to the device temporarily (RAM); use SAVE TO DEVICE FLASH to make it permanent. Requires firmware 4.02 or newer.</source>
            <translation>İndirme, cihaz kalibrasyonunu düzenlenebilir bir metin dosyası olarak kaydeder (Documents/Dunvarik_Measurement_Technologies/Calibration). Yükleme, bir dosyayı cihaza geçici olarak (RAM) yükler; kalıcı yapmak için CİHAZ FLAŞINA KAYDET düğmesini kullanın. Yazılım sürümü 4.02 veya daha yenisi gerekir.</translation>
        </message>
        <message>
            <source>DEVICE STATUS (SERVICE)</source>
            <translation>CİHAZ DURUMU (SERVİS)</translation>
        </message>
        <message>
            <source>Please enter password</source>
            <translation>Lütfen parolayı girin</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>Parola</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>Tamam</translation>
        </message>
        <message>
            <source>Please connect to a device first.</source>
            <translation>Lütfen önce bir cihaza bağlanın.</translation>
        </message>
        <message>
            <source>Select calibration file</source>
            <translation>Kalibrasyon dosyası seçin</translation>
        </message>
        <message>
            <source>Calibration file (*.txt)</source>
            <translation>Kalibrasyon dosyası (*.txt)</translation>
        </message>
        <message>
            <source>All files (*)</source>
            <translation>Tüm dosyalar (*)</translation>
        </message>
        <message>
            <source>The calibration in the file will be loaded to the
device temporarily (RAM only). Continue?</source>
            <translation>Dosyadaki kalibrasyon cihaza geçici olarak
yüklenecek (yalnızca RAM). Devam edilsin mi?</translation>
        </message>
    </context>
    <context>
        <name>digitalIO</name>
        <message>
            <source>Currently Digital I/O not available.</source>
            <translation>Dijital G/Ç şu anda kullanılamıyor.</translation>
        </message>
    </context>
    <context>
        <name>encoder</name>
        <message>
            <source>Currently Encoder not available.</source>
            <translation>Enkoder şu anda kullanılamıyor.</translation>
        </message>
    </context>
    <context>
        <name>mainWindow</name>
        <message>
            <source>Device Configuration</source>
            <translation>Cihaz Konfigürasyonu</translation>
        </message>
        <message>
            <source>Analog Inputs</source>
            <translation>Analog Girişler</translation>
        </message>
        <message>
            <source>Measurements</source>
            <translation>Ölçümler</translation>
        </message>
        <message>
            <source>Recording</source>
            <translation>Kayıt</translation>
        </message>
        <message>
            <source>Post-Processing</source>
            <translation>Son İşleme</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>Ayarlar</translation>
        </message>
        <message>
            <source>Updates</source>
            <translation>Güncellemeler</translation>
        </message>
        <message>
            <source>About</source>
            <translation>Hakkında</translation>
        </message>
        <message>
            <source>Calibration</source>
            <translation>Kalibrasyon</translation>
        </message>
        <message>
            <source>Open measurement file</source>
            <translation>Ölçüm dosyası aç</translation>
        </message>
        <message>
            <source>Save configuration to file</source>
            <translation>Konfigürasyonu dosyaya kaydet</translation>
        </message>
        <message>
            <source>Load configuration from file</source>
            <translation>Konfigürasyonu dosyadan yükle</translation>
        </message>
        <message>
            <source>Disconnect</source>
            <translation>Bağlantıyı Kes</translation>
        </message>
        <message>
            <source>Connect</source>
            <translation>Bağlan</translation>
        </message>
        <message>
            <source>Connecting to device...</source>
            <translation>Cihaza bağlanılıyor...</translation>
        </message>
        <message>
            <source>Reconnecting to the device...
Press Disconnect to stop.</source>
            <translation>Cihaza yeniden bağlanılıyor...
Durdurmak için Bağlantıyı Kes'e basın.</translation>
        </message>
        <message>
            <source>CSV files (*.csv)</source>
            <translation>CSV dosyaları (*.csv)</translation>
        </message>
        <message>
            <source>INI files (*.ini)</source>
            <translation>INI dosyaları (*.ini)</translation>
        </message>
    </context>
    <context>
        <name>measurements</name>
        <message>
            <source>Channel %1</source>
            <translation>Kanal %1</translation>
        </message>
        <message>
            <source>Time:</source>
            <translation>Zaman:</translation>
        </message>
        <message>
            <source>Value:</source>
            <translation>Değer:</translation>
        </message>
        <message>
            <source>All</source>
            <translation>Tümü</translation>
        </message>
        <message>
            <source>Auto Scale</source>
            <translation>Otomatik Ölçek</translation>
        </message>
        <message>
            <source>Y</source>
            <translation>Y</translation>
        </message>
        <message>
            <source>X</source>
            <translation>X</translation>
        </message>
        <message>
            <source>X-Y</source>
            <translation>X-Y</translation>
        </message>
        <message>
            <source>Save to File</source>
            <translation>Dosyaya Kaydet</translation>
        </message>
        <message>
            <source>Stop Saving</source>
            <translation>Kaydı Durdur</translation>
        </message>
        <message>
            <source>Save Graphic</source>
            <translation>Grafiği Kaydet</translation>
        </message>
        <message>
            <source>Record Notes:</source>
            <translation>Kayıt Notları:</translation>
        </message>
        <message>
            <source>Analog Channels</source>
            <translation>Analog Kanallar</translation>
        </message>
        <message>
            <source>Reset
Statistics</source>
            <translation>İstatistikleri
Sıfırla</translation>
        </message>
        <message>
            <source>Info</source>
            <translation>Bilgi</translation>
        </message>
        <message>
            <source>Save status:</source>
            <translation>Kayıt durumu:</translation>
        </message>
        <message>
            <source>Sample rate:</source>
            <translation>Örnekleme hızı:</translation>
        </message>
        <message>
            <source>10V Enable:</source>
            <translation>10V Etkin:</translation>
        </message>
        <message>
            <source>enabled</source>
            <translation>etkin</translation>
        </message>
        <message>
            <source>disabled</source>
            <translation>devre dışı</translation>
        </message>
        <message>
            <source>GUI version:</source>
            <translation>Arayüz sürümü:</translation>
        </message>
        <message>
            <source>Firmware ver.:</source>
            <translation>Yazılım sür.:</translation>
        </message>
        <message>
            <source>Please connect to a device first.</source>
            <translation>Lütfen önce bir cihaza bağlanın.</translation>
        </message>
        <message>
            <source>Save File</source>
            <translation>Dosyayı Kaydet</translation>
        </message>
        <message>
            <source>Bitmap (*.bmp)</source>
            <translation>Bit eşlem (*.bmp)</translation>
        </message>
    </context>
    <context>
        <name>postProcessing</name>
        <message>
            <source>Zoom Axis:</source>
            <translation>Yakınlaştırma Ekseni:</translation>
        </message>
        <message>
            <source>Y</source>
            <translation>Y</translation>
        </message>
        <message>
            <source>X</source>
            <translation>X</translation>
        </message>
        <message>
            <source>X-Y</source>
            <translation>X-Y</translation>
        </message>
        <message>
            <source>Signal:</source>
            <translation>Sinyal:</translation>
        </message>
        <message>
            <source>Max:</source>
            <translation>Maks:</translation>
        </message>
        <message>
            <source>Min:</source>
            <translation>Min:</translation>
        </message>
        <message>
            <source>Auto Scale</source>
            <translation>Otomatik Ölçek</translation>
        </message>
        <message>
            <source>Save Graph</source>
            <translation>Grafiği Kaydet</translation>
        </message>
        <message>
            <source>Clear</source>
            <translation>Temizle</translation>
        </message>
    </context>
    <context>
        <name>recordZEB</name>
        <message>
            <source>Enable recording</source>
            <translation>Kaydı etkinleştir</translation>
        </message>
        <message>
            <source>Save Signal Selection</source>
            <translation>Kaydedilecek Sinyal Seçimi</translation>
        </message>
        <message>
            <source>Internal Temperature</source>
            <translation>Dahili Sıcaklık</translation>
        </message>
    </context>
    <context>
        <name>updates</name>
        <message>
            <source>Firmware Update</source>
            <translation>Yazılım Güncelleme</translation>
        </message>
        <message>
            <source>Firmware file: %1 (%2 KB)

The device will restart into the bootloader and the application will be reprogrammed. Continue?</source>
            <translation>Yazılım dosyası: %1 (%2 KB)

Cihaz önyükleyicide yeniden başlayacak ve uygulama yeniden programlanacak. Devam edilsin mi?</translation>
        </message>
        <message>
            <source>Update Firmware</source>
            <translation>Yazılımı Güncelle</translation>
        </message>
        <message>
            <source>Choose Firmware Update File</source>
            <translation>Yazılım Güncelleme Dosyası Seçin</translation>
        </message>
        <message>
            <source>Confirm Firmware Update</source>
            <translation>Yazılım Güncellemesini Onayla</translation>
        </message>
        <message>
            <source>Install it in the program's folder.</source>
            <translation>Programın klasörüne kurun.</translation>
        </message>
        <message>
            <source>Install it beside this program or in a folder on the PATH.</source>
            <translation>Bu programın yanına ya da PATH üzerindeki bir klasöre kurun.</translation>
        </message>
        <message>
            <source>Firmware updates need the flash loader "%1", which is not installed.</source>
            <translation>Yazılım güncellemesi için gereken "%1" flaş yükleyicisi yüklü değil.</translation>
        </message>
        <message>
            <source>The device waits in its boot loader. Run the update again, or unplug and replug the device to return to measuring.</source>
            <translation>Cihaz önyükleyicisinde bekliyor. Güncellemeyi yeniden çalıştırın ya da ölçüme dönmek için cihazın kablosunu çıkarıp yeniden takın.</translation>
        </message>
        <message>
            <source>Connect to a device to update its firmware.</source>
            <translation>Yazılımını güncellemek için bir cihaza bağlanın.</translation>
        </message>
        <message>
            <source>Flash loader: %1</source>
            <translation>Flaş yükleyici: %1</translation>
        </message>
        <message>
            <source>Install it again.</source>
            <translation>Yeniden kurun.</translation>
        </message>
        <message>
            <source>Make it executable (chmod +x) or install it again.</source>
            <translation>Çalıştırılabilir yapın (chmod +x) ya da yeniden kurun.</translation>
        </message>
        <message>
            <source>The flash loader %1 was found but cannot be run: it is not executable.</source>
            <translation>Flaş yükleyici %1 bulundu ancak çalıştırılamıyor: çalıştırma izni yok.</translation>
        </message>
    </context>
</TS>
