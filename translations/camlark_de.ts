<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>Camlark</name>
    <message>
        <source>About Camlark</source>
        <translation>Über Camlark</translation>
    </message>
    <message>
        <source>Camlark Version 1.0</source>
        <translation>Camlark Version 1.0</translation>
    </message>
    <message>
        <source>%1, %2 License</source>
        <translation>%1, %2-Lizenz</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Camlark</source>
        <translation>Camlark</translation>
    </message>
    <message>
        <source>Select Capture Device</source>
        <translation>Aufnahmegerät auswählen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Refresh Device List</source>
        <translation>Geräteliste &amp;aktualisieren</translation>
    </message>
    <message>
        <source>Set Interval</source>
        <translation>Intervall festlegen</translation>
    </message>
    <message>
        <source>Interval:</source>
        <translation>Intervall:</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Camlark found recordings that were not saved.</source>
        <translation>Camlark hat Aufnahmen gefunden, die nicht gespeichert wurden.</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>Speichern...</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Capture</source>
        <translation>A&amp;ufnahme</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Starten</translation>
    </message>
    <message>
        <source>Sto&amp;p</source>
        <translation>Sto&amp;ppen</translation>
    </message>
    <message>
        <source>Snapsho&amp;t</source>
        <translation>Sch&amp;nappschuss</translation>
    </message>
    <message>
        <source>&amp;Interval</source>
        <translation>&amp;Intervall</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>S&amp;toppen</translation>
    </message>
    <message>
        <source>Set &amp;Interval</source>
        <translation>Intervall &amp;festlegen</translation>
    </message>
    <message>
        <source>&amp;Device</source>
        <translation>&amp;Gerät</translation>
    </message>
    <message>
        <source>&amp;Select Capture Device</source>
        <translation>&amp;Aufnahmegerät auswählen</translation>
    </message>
    <message>
        <source>&amp;Properties</source>
        <translation>&amp;Eigenschaften</translation>
    </message>
    <message>
        <source>&amp;Format...</source>
        <translation>&amp;Format...</translation>
    </message>
    <message>
        <source>Se&amp;ttings...</source>
        <translation>Einstellun&amp;gen...</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Full Screen	F11</source>
        <translation>&amp;Vollbild	F11</translation>
    </message>
    <message>
        <source>&amp;Mirror</source>
        <translation>&amp;Spiegeln</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About Camlark</source>
        <translation>&amp;Über Camlark</translation>
    </message>
    <message>
        <source>&amp;About Camlark...</source>
        <translation>&amp;Über Camlark...</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>Mi&amp;nimieren</translation>
    </message>
    <message>
        <source>Ma&amp;ximize</source>
        <translation>Ma&amp;ximieren</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Please enter an integer.</source>
        <translation>Bitte geben Sie eine ganze Zahl ein.</translation>
    </message>
    <message>
        <source>Please enter an integer between %1 and %2.</source>
        <translation>Bitte geben Sie eine ganze Zahl zwischen %1 und %2 ein.</translation>
    </message>
    <message>
        <source>The path is too long: a path can have at most 4095 bytes and each name in it at most 255.
Please choose a shorter one.</source>
        <translation>Der Pfad ist zu lang: Ein Pfad darf höchstens 4095 Bytes lang sein und jeder Name darin höchstens 255.
Bitte wählen Sie einen kürzeren.</translation>
    </message>
    <message>
        <source>The specified class does not implement the requested interface,
 or the controlling IUnknown does not expose the requested interface.</source>
        <translation>Die angegebene Klasse implementiert die angeforderte Schnittstelle nicht,
 oder das steuernde IUnknown stellt die angeforderte Schnittstelle nicht bereit.</translation>
    </message>
    <message>
        <source>This class cannot be created as part of an aggregate.</source>
        <translation>Diese Klasse kann nicht als Teil eines Aggregats erstellt werden.</translation>
    </message>
    <message>
        <source>The specified class is not registered in the registration database, 
the type of server you requested in the CLSCTX enumeration is not registered,
 or the values for the server types in the registry are corrupt.</source>
        <translation>Die angegebene Klasse ist nicht in der Registrierungsdatenbank eingetragen, 
der in der CLSCTX-Aufzählung angeforderte Servertyp ist nicht registriert,
 oder die Werte für die Servertypen in der Registrierung sind beschädigt.</translation>
    </message>
    <message>
        <source>The system can not create an instance of the specified object class.</source>
        <translation>Das System kann keine Instanz der angegebenen Objektklasse erstellen.</translation>
    </message>
    <message>
        <source>The source filter does not support the IFileSourceFilter interface.</source>
        <translation>Der Quellfilter unterstützt die Schnittstelle IFileSourceFilter nicht.</translation>
    </message>
    <message>
        <source>NULL pointer argument.</source>
        <translation>NULL-Zeiger als Argument.</translation>
    </message>
    <message>
        <source>File or object not found.</source>
        <translation>Datei oder Objekt nicht gefunden.</translation>
    </message>
    <message>
        <source>The media type of this file was not recognized.</source>
        <translation>Der Medientyp dieser Datei wurde nicht erkannt.</translation>
    </message>
    <message>
        <source>The source filter for this file could not be loaded.</source>
        <translation>Der Quellfilter für diese Datei konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>Insufficient memory.</source>
        <translation>Nicht genügend Arbeitsspeicher.</translation>
    </message>
    <message>
        <source>The system can not add a source filter for a specified file to the filter graph.</source>
        <translation>Das System kann dem Filtergraphen keinen Quellfilter für die angegebene Datei hinzufügen.</translation>
    </message>
    <message>
        <source>Unknown error.</source>
        <translation>Unbekannter Fehler.</translation>
    </message>
    <message>
        <source>The system can not specify a filter graph for the capture graph builder to use.</source>
        <translation>Das System kann dem Aufnahmegraph-Builder keinen Filtergraphen zuweisen.</translation>
    </message>
    <message>
        <source>NULL pointer.</source>
        <translation>NULL-Zeiger.</translation>
    </message>
    <message>
        <source>The video renderer filter is not connected.</source>
        <translation>Der Videorenderer-Filter ist nicht verbunden.</translation>
    </message>
    <message>
        <source>The system can not retrieve the size of the video window.</source>
        <translation>Das System kann die Größe des Videofensters nicht ermitteln.</translation>
    </message>
    <message>
        <source>A previous call to CoInitializeEx specified the concurrency model for this thread as multithread apartment (MTA). 
If running Windows 2000, this could also mean that a change from neutral-threaded apartment to single-threaded apartment occurred. </source>
        <translation>Ein früherer Aufruf von CoInitializeEx hat für diesen Thread das Multithread-Apartment (MTA) als Parallelitätsmodell festgelegt. 
Unter Windows 2000 kann dies auch bedeuten, dass von einem neutralen Apartment zu einem Singlethread-Apartment gewechselt wurde. </translation>
    </message>
    <message>
        <source>The COM library is already initialized on this thread.</source>
        <translation>Die COM-Bibliothek ist in diesem Thread bereits initialisiert.</translation>
    </message>
    <message>
        <source>The system can not initialize the COM library on the current thread.</source>
        <translation>Das System kann die COM-Bibliothek im aktuellen Thread nicht initialisieren.</translation>
    </message>
    <message>
        <source>The system can not reset the enumeration sequence to the beginning.</source>
        <translation>Das System kann die Aufzählung nicht auf den Anfang zurücksetzen.</translation>
    </message>
    <message>
        <source>The system can not create an instance of IPropertyBag.</source>
        <translation>Das System kann keine Instanz von IPropertyBag erstellen.</translation>
    </message>
    <message>
        <source>The system can not create an instance of IBaseFilter.</source>
        <translation>Das System kann keine Instanz von IBaseFilter erstellen.</translation>
    </message>
    <message>
        <source>The ISampleGrabber interface is not supported.</source>
        <translation>Die Schnittstelle ISampleGrabber wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>The system can not specify the media type for the connection on the input pin of the Sample Grabber.</source>
        <translation>Das System kann den Medientyp für die Verbindung am Eingangspin des Sample Grabbers nicht festlegen.</translation>
    </message>
    <message>
        <source>The IMediaControl interface is not supported.</source>
        <translation>Die Schnittstelle IMediaControl wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>The IMediaEventEx interface is not supported.</source>
        <translation>Die Schnittstelle IMediaEventEx wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>The system can not register the window for the events of the filter graph.</source>
        <translation>Das System kann das Fenster nicht für die Ereignisse des Filtergraphen registrieren.</translation>
    </message>
    <message>
        <source>The IVideoWindow interface is not supported.</source>
        <translation>Die Schnittstelle IVideoWindow wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>The system can not retrieve a specified number of items in the enumeration sequence.</source>
        <translation>Das System kann die angegebene Anzahl von Elementen der Aufzählung nicht abrufen.</translation>
    </message>
    <message>
        <source>The system can not create an instance of this filter, initialized for that codec.</source>
        <translation>Das System kann keine für diesen Codec initialisierte Instanz dieses Filters erstellen.</translation>
    </message>
    <message>
        <source>The filter graph is still in transition to the indicated state.  The graph is preparing to run, but some filters have not completed the transition to a running state.</source>
        <translation>Der Filtergraph wechselt noch in den angegebenen Zustand.  Der Graph bereitet den Start vor, aber einige Filter haben den Wechsel in den laufenden Zustand noch nicht abgeschlossen.</translation>
    </message>
    <message>
        <source>The filter graph is paused, but cannot cue data.  The graph is preparing to run, but some filters have not completed the transition to a running state.</source>
        <translation>Der Filtergraph ist angehalten, kann aber keine Daten bereitstellen.  Der Graph bereitet den Start vor, aber einige Filter haben den Wechsel in den laufenden Zustand noch nicht abgeschlossen.</translation>
    </message>
    <message>
        <source>The graph is preparing to run, but some filters have not completed the transition to a running state.</source>
        <translation>Der Graph bereitet den Start vor, aber einige Filter haben den Wechsel in den laufenden Zustand noch nicht abgeschlossen.</translation>
    </message>
    <message>
        <source>The system can not run the filter graph.</source>
        <translation>Das System kann den Filtergraphen nicht starten.</translation>
    </message>
    <message>
        <source>Time out. The graph is preparing to run, but some filters have not completed the transition to a running state.</source>
        <translation>Zeitüberschreitung. Der Graph bereitet den Start vor, aber einige Filter haben den Wechsel in den laufenden Zustand noch nicht abgeschlossen.</translation>
    </message>
    <message>
        <source>The camera "%1" has stopped working.</source>
        <translation>Die Kamera „%1“ funktioniert nicht mehr.</translation>
    </message>
    <message>
        <source>The camera "%1" has stopped working. %2</source>
        <translation>Die Kamera „%1“ funktioniert nicht mehr. %2</translation>
    </message>
    <message>
        <source>The camera "%1" is no longer there.</source>
        <translation>Die Kamera „%1“ ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>The camera is in use by another program.</source>
        <translation>Die Kamera wird von einem anderen Programm verwendet.</translation>
    </message>
    <message>
        <source>The camera "%1" is in use by another program.</source>
        <translation>Die Kamera „%1“ wird von einem anderen Programm verwendet.</translation>
    </message>
    <message>
        <source>The camera "%1" delivers %2, which Camlark cannot show.</source>
        <translation>Die Kamera „%1“ liefert %2, das Camlark nicht anzeigen kann.</translation>
    </message>
    <message>
        <source>no format</source>
        <translation>kein Format</translation>
    </message>
    <message>
        <source>The camera refused %1.</source>
        <translation>Die Kamera hat %1 abgelehnt.</translation>
    </message>
    <message>
        <source>The camera refused %1: %2.</source>
        <translation>Die Kamera hat %1 abgelehnt: %2.</translation>
    </message>
    <message>
        <source>%1
It goes on in %2.</source>
        <translation>%1
Sie läuft weiter mit %2.</translation>
    </message>
    <message>
        <source>Keeping the camera's mode...</source>
        <translation>Der Modus der Kamera wird übernommen...</translation>
    </message>
    <message>
        <source>FriendlyName: %1
DeviceName: %2
Screen Size: %3</source>
        <translation>Anzeigename: %1
Gerätename: %2
Bildgröße: %3</translation>
    </message>
    <message>
        <source>%1
Format: %2
Frame Rate: %3 fps</source>
        <translation>%1
Format: %2
Bildrate: %3 fps</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keines</translation>
    </message>
    <message>
        <source>%1, %2, %3 fps</source>
        <translation>%1, %2, %3 fps</translation>
    </message>
    <message>
        <source>Unknown format</source>
        <translation>Unbekanntes Format</translation>
    </message>
    <message>
        <source>Grey 8-bit</source>
        <translation>Graustufen 8 Bit</translation>
    </message>
    <message>
        <source>Grey 16-bit</source>
        <translation>Graustufen 16 Bit</translation>
    </message>
    <message>
        <source>RGB 24-bit</source>
        <translation>RGB 24 Bit</translation>
    </message>
    <message>
        <source>RGB 32-bit</source>
        <translation>RGB 32 Bit</translation>
    </message>
    <message>
        <source>YUV 4:2:2 planar</source>
        <translation>YUV 4:2:2 planar</translation>
    </message>
    <message>
        <source>Bayer BGGR 8-bit</source>
        <translation>Bayer BGGR 8 Bit</translation>
    </message>
    <message>
        <source>Bayer GBRG 8-bit</source>
        <translation>Bayer GBRG 8 Bit</translation>
    </message>
    <message>
        <source>Bayer GRBG 8-bit</source>
        <translation>Bayer GRBG 8 Bit</translation>
    </message>
    <message>
        <source>Bayer RGGB 8-bit</source>
        <translation>Bayer RGGB 8 Bit</translation>
    </message>
    <message>
        <source>MJPEG</source>
        <translation>MJPEG</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>YUYV 4:2:2</source>
        <translation>YUYV 4:2:2</translation>
    </message>
    <message>
        <source>UYVY 4:2:2</source>
        <translation>UYVY 4:2:2</translation>
    </message>
    <message>
        <source>YVYU 4:2:2</source>
        <translation>YVYU 4:2:2</translation>
    </message>
    <message>
        <source>NV12</source>
        <translation>NV12</translation>
    </message>
    <message>
        <source>NV21</source>
        <translation>NV21</translation>
    </message>
    <message>
        <source>NV16</source>
        <translation>NV16</translation>
    </message>
    <message>
        <source>YUV 4:2:0</source>
        <translation>YUV 4:2:0</translation>
    </message>
    <message>
        <source>YVU 4:2:0</source>
        <translation>YVU 4:2:0</translation>
    </message>
    <message>
        <source>H.264</source>
        <translation>H.264</translation>
    </message>
    <message>
        <source>H.265</source>
        <translation>H.265</translation>
    </message>
    <message>
        <source>RGB 8-8-8</source>
        <translation>RGB 8-8-8</translation>
    </message>
    <message>
        <source>RGB 5:6:5</source>
        <translation>RGB 5:6:5</translation>
    </message>
    <message>
        <source>BGRX 8-8-8-8</source>
        <translation>BGRX 8-8-8-8</translation>
    </message>
    <message>
        <source>BGRA 8-8-8-8</source>
        <translation>BGRA 8-8-8-8</translation>
    </message>
    <message>
        <source>RGBX 8-8-8-8</source>
        <translation>RGBX 8-8-8-8</translation>
    </message>
    <message>
        <source>RGBA 8-8-8-8</source>
        <translation>RGBA 8-8-8-8</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Defaults</source>
        <translation>Standardwerte</translation>
    </message>
    <message>
        <source>Camera Controls</source>
        <translation>Kamerasteuerung</translation>
    </message>
    <message>
        <source>User Controls</source>
        <translation>Bildeinstellungen</translation>
    </message>
    <message>
        <source>This camera has no settings of its own.</source>
        <translation>Diese Kamera hat keine eigenen Einstellungen.</translation>
    </message>
    <message>
        <source>The camera has gone.</source>
        <translation>Die Kamera ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>another program keeps the file locked</source>
        <translation>ein anderes Programm hält die Datei gesperrt</translation>
    </message>
    <message>
        <source>The kept camera settings in %1 could not be read, and the file could not be set aside: %2. It is left as it is, and nothing is kept in it until it is mended or moved. The cameras start with their own settings.</source>
        <translation>Die gespeicherten Kameraeinstellungen in %1 konnten nicht gelesen werden, und die Datei konnte nicht beiseitegelegt werden: %2. Sie bleibt, wie sie ist, und es wird nichts darin gespeichert, bis sie repariert oder verschoben wird. Die Kameras starten mit ihren eigenen Einstellungen.</translation>
    </message>
    <message>
        <source>The kept camera settings in %1 could not be read. The file was set aside as %2. The cameras start with their own settings.</source>
        <translation>Die gespeicherten Kameraeinstellungen in %1 konnten nicht gelesen werden. Die Datei wurde als %2 beiseitegelegt. Die Kameras starten mit ihren eigenen Einstellungen.</translation>
    </message>
    <message>
        <source>The camera settings cannot be kept: neither XDG_CONFIG_HOME nor HOME names a folder.</source>
        <translation>Die Kameraeinstellungen können nicht gespeichert werden: Weder XDG_CONFIG_HOME noch HOME nennt einen Ordner.</translation>
    </message>
    <message>
        <source>The camera settings could not be kept in %1: %2.</source>
        <translation>Die Kameraeinstellungen konnten nicht in %1 gespeichert werden: %2.</translation>
    </message>
    <message>
        <source>%1

%2</source>
        <translation>%1

%2</translation>
    </message>
    <message>
        <source>Timer Creation Error</source>
        <translation>Fehler beim Erstellen des Zeitgebers</translation>
    </message>
    <message>
        <source>Directory not created.  Path not found.</source>
        <translation>Ordner nicht erstellt.  Pfad nicht gefunden.</translation>
    </message>
    <message>
        <source>Directory not created.  File exists.</source>
        <translation>Ordner nicht erstellt.  Datei ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>Directory not created.  %1: %2.</source>
        <translation>Ordner nicht erstellt.  %1: %2.</translation>
    </message>
    <message>
        <source>The snapshot could not be saved: the camera gave no picture.</source>
        <translation>Der Schnappschuss konnte nicht gespeichert werden: Die Kamera hat kein Bild geliefert.</translation>
    </message>
    <message>
        <source>The snapshot could not be saved: the file %1 can not be created.</source>
        <translation>Der Schnappschuss konnte nicht gespeichert werden: Die Datei %1 kann nicht erstellt werden.</translation>
    </message>
    <message>
        <source>The snapshot could not be saved: the file %1 can not be created. %2</source>
        <translation>Der Schnappschuss konnte nicht gespeichert werden: Die Datei %1 kann nicht erstellt werden. %2</translation>
    </message>
    <message>
        <source>The snapshot could not be saved: the file %1 could not be written completely.</source>
        <translation>Der Schnappschuss konnte nicht gespeichert werden: Die Datei %1 konnte nicht vollständig geschrieben werden.</translation>
    </message>
    <message>
        <source>The snapshot could not be saved: the file %1 could not be written completely. %2</source>
        <translation>Der Schnappschuss konnte nicht gespeichert werden: Die Datei %1 konnte nicht vollständig geschrieben werden. %2</translation>
    </message>
    <message>
        <source>%1
The recording so far is kept: choose Capture › Stop to save it.</source>
        <translation>%1
Die bisherige Aufnahme bleibt erhalten: Wählen Sie Aufnahme › Stoppen, um sie zu speichern.</translation>
    </message>
    <message>
        <source>The recording has stopped because the disk is full.</source>
        <translation>Die Aufnahme wurde beendet, weil der Datenträger voll ist.</translation>
    </message>
    <message>
        <source>The recording has stopped because the disk is full. %1: %2.</source>
        <translation>Die Aufnahme wurde beendet, weil der Datenträger voll ist. %1: %2.</translation>
    </message>
    <message>
        <source>The recording has stopped because the recording file has reached the largest size allowed.</source>
        <translation>Die Aufnahme wurde beendet, weil die Aufnahmedatei die größte erlaubte Größe erreicht hat.</translation>
    </message>
    <message>
        <source>The recording has stopped because the recording file could not be written.</source>
        <translation>Die Aufnahme wurde beendet, weil die Aufnahmedatei nicht geschrieben werden konnte.</translation>
    </message>
    <message>
        <source>The system can not connect the capture output of the device to the AVI multiplexer.</source>
        <translation>Das System kann den Aufnahmeausgang des Geräts nicht mit dem AVI-Multiplexer verbinden.</translation>
    </message>
    <message>
        <source>The system can not connect the capture output of the device to the AVI multiplexer. %1</source>
        <translation>Das System kann den Aufnahmeausgang des Geräts nicht mit dem AVI-Multiplexer verbinden. %1</translation>
    </message>
    <message>
        <source>The AVI multiplexer can not take the picture the device delivers.</source>
        <translation>Der AVI-Multiplexer kann das Bild, das das Gerät liefert, nicht aufnehmen.</translation>
    </message>
    <message>
        <source>The system can not stop all the filters in the graph.</source>
        <translation>Das System kann nicht alle Filter des Graphen anhalten.</translation>
    </message>
    <message>
        <source>Repairing the recordings that were not saved...</source>
        <translation>Die nicht gespeicherten Aufnahmen werden repariert...</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>The system can not specify a filter graph for the capture graph builder to use.  NULL pointer argument.</source>
        <translation>Das System kann dem Aufnahmegraph-Builder keinen Filtergraphen zuweisen.  NULL-Zeiger als Argument.</translation>
    </message>
    <message>
        <source>The system can not specify a filter graph for the capture graph builder to use.  Unexpected error.</source>
        <translation>Das System kann dem Aufnahmegraph-Builder keinen Filtergraphen zuweisen.  Unerwarteter Fehler.</translation>
    </message>
    <message>
        <source>Could not open the source file or destination file.</source>
        <translation>Die Quell- oder Zieldatei konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>User canceled the operation before it completed.</source>
        <translation>Der Benutzer hat den Vorgang vor dem Abschluss abgebrochen.</translation>
    </message>
    <message>
        <source>The system can not copy the valid media data from a capture file.  %1</source>
        <translation>Das System kann die gültigen Mediendaten nicht aus einer Aufnahmedatei kopieren.  %1</translation>
    </message>
    <message>
        <source>The system can not make the recording's temporary file in "%1": %2.</source>
        <translation>Das System kann die temporäre Datei der Aufnahme nicht in „%1“ anlegen: %2.</translation>
    </message>
    <message>
        <source>There is no picture to record.</source>
        <translation>Es gibt kein Bild zum Aufnehmen.</translation>
    </message>
    <message>
        <source>Save the recording you have not saved yet?</source>
        <translation>Die noch nicht gespeicherte Aufnahme speichern?</translation>
    </message>
    <message>
        <source>Save the recording of %1</source>
        <translation>Die Aufnahme vom %1 speichern</translation>
    </message>
    <message>
        <source>Save %1</source>
        <translation>%1 speichern</translation>
    </message>
    <message>
        <source>%1, 1 second</source>
        <translation>%1, 1 Sekunde</translation>
    </message>
    <message>
        <source>%1, %2 seconds</source>
        <translation>%1, %2 Sekunden</translation>
    </message>
    <message>
        <source>%1, 1 second, %2 MB</source>
        <translation>%1, 1 Sekunde, %2 MB</translation>
    </message>
    <message>
        <source>%1, %2 seconds, %3 MB</source>
        <translation>%1, %2 Sekunden, %3 MB</translation>
    </message>
    <message>
        <source>%1, %2 MB, not a recording Camlark can read</source>
        <translation>%1, %2 MB, keine Aufnahme, die Camlark lesen kann</translation>
    </message>
    <message>
        <source>%1, could not be repaired: %2</source>
        <translation>%1, konnte nicht repariert werden: %2</translation>
    </message>
    <message>
        <source>%1
%2</source>
        <translation>%1
%2</translation>
    </message>
    <message>
        <source>Formats</source>
        <translation>Formate</translation>
    </message>
    <message>
        <source>Recordings:</source>
        <translation>Aufnahmen:</translation>
    </message>
    <message>
        <source>Quality:</source>
        <translation>Qualität:</translation>
    </message>
    <message>
        <source>Pictures:</source>
        <translation>Bilder:</translation>
    </message>
    <message>
        <source>JPEG quality:</source>
        <translation>JPEG-Qualität:</translation>
    </message>
    <message>
        <source>F&amp;ormats...</source>
        <translation>F&amp;ormate...</translation>
    </message>
    <message>
        <source>No H.264 encoder works on this machine (x264 comes with gstreamer1.0-plugins-ugly, the H.264 parser with gstreamer1.0-plugins-bad).</source>
        <translation>Auf diesem Rechner funktioniert kein H.264-Encoder (x264 kommt mit gstreamer1.0-plugins-ugly, der H.264-Parser mit gstreamer1.0-plugins-bad).</translation>
    </message>
    <message>
        <source>The camera's own frames (AVI)</source>
        <translation>Die eigenen Bilder der Kamera (AVI)</translation>
    </message>
    <message>
        <source>H.264 (MP4 or MKV)</source>
        <translation>H.264 (MP4 oder MKV)</translation>
    </message>
    <message>
        <source>Good</source>
        <translation>Gut</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Smallest</source>
        <translation>Am kleinsten</translation>
    </message>
    <message>
        <source>BMP</source>
        <translation>BMP</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>The formats cannot be kept: neither XDG_CONFIG_HOME nor HOME names a folder.</source>
        <translation>Die Formate können nicht gespeichert werden: Weder XDG_CONFIG_HOME noch HOME nennt einen Ordner.</translation>
    </message>
    <message>
        <source>The formats could not be kept in %1: %2.</source>
        <translation>Die Formate konnten nicht in %1 gespeichert werden: %2.</translation>
    </message>
    <message>
        <source>The snapshot could not be saved: the picture for %1 could not be encoded: %2.</source>
        <translation>Der Schnappschuss konnte nicht gespeichert werden: Das Bild für %1 konnte nicht kodiert werden: %2.</translation>
    </message>
    <message>
        <source>BMP picture (*.bmp)</source>
        <translation>BMP-Bild (*.bmp)</translation>
    </message>
    <message>
        <source>PNG picture (*.png)</source>
        <translation>PNG-Bild (*.png)</translation>
    </message>
    <message>
        <source>JPEG picture (*.jpg *.jpeg)</source>
        <translation>JPEG-Bild (*.jpg *.jpeg)</translation>
    </message>
    <message>
        <source>MP4 video (*.mp4)</source>
        <translation>MP4-Video (*.mp4)</translation>
    </message>
    <message>
        <source>Matroska video (*.mkv)</source>
        <translation>Matroska-Video (*.mkv)</translation>
    </message>
    <message>
        <source>The system can not make the H.264 encoder: no H.264 encoder works on this machine.</source>
        <translation>Das System kann den H.264-Encoder nicht erstellen: Auf diesem Rechner funktioniert kein H.264-Encoder.</translation>
    </message>
    <message>
        <source>The system can not connect the capture output of the device to the Matroska multiplexer.</source>
        <translation>Das System kann den Aufnahmeausgang des Geräts nicht mit dem Matroska-Multiplexer verbinden.</translation>
    </message>
    <message>
        <source>The system can not connect the capture output of the device to the Matroska multiplexer. %1</source>
        <translation>Das System kann den Aufnahmeausgang des Geräts nicht mit dem Matroska-Multiplexer verbinden. %1</translation>
    </message>
    <message>
        <source>The Matroska multiplexer can not take the picture the device delivers.</source>
        <translation>Der Matroska-Multiplexer kann das Bild, das das Gerät liefert, nicht aufnehmen.</translation>
    </message>
    <message>
        <source>The system can not write the MP4 file from the recording.</source>
        <translation>Das System kann die MP4-Datei nicht aus der Aufnahme schreiben.</translation>
    </message>
    <message>
        <source>The system can not write the MP4 file from the recording.  %1</source>
        <translation>Das System kann die MP4-Datei nicht aus der Aufnahme schreiben.  %1</translation>
    </message>
    <message>
        <source>The microphone "%1" can not be opened.</source>
        <translation>Das Mikrofon „%1“ kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The microphone "%1" can not be opened. %2</source>
        <translation>Das Mikrofon „%1“ kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <source>The microphone "%1" can not be opened.

Record without sound?</source>
        <translation>Das Mikrofon „%1“ kann nicht geöffnet werden.

Ohne Ton aufnehmen?</translation>
    </message>
    <message>
        <source>The microphone "%1" can not be opened. %2

Record without sound?</source>
        <translation>Das Mikrofon „%1“ kann nicht geöffnet werden. %2

Ohne Ton aufnehmen?</translation>
    </message>
    <message>
        <source>The sound of the microphone "%1" stopped at %2 into the recording; the rest of the recording is silent.</source>
        <translation>Der Ton des Mikrofons „%1“ brach bei %2 der Aufnahme ab; der Rest der Aufnahme ist stumm.</translation>
    </message>
    <message>
        <source>The sound of the microphone "%1" stopped at %2 into the recording; the rest of the recording is silent. %3</source>
        <translation>Der Ton des Mikrofons „%1“ brach bei %2 der Aufnahme ab; der Rest der Aufnahme ist stumm. %3</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Ton</translation>
    </message>
    <message>
        <source>Level:</source>
        <translation>Pegel:</translation>
    </message>
    <message>
        <source>&amp;Audio...</source>
        <translation>&amp;Ton...</translation>
    </message>
    <message>
        <source>None (no sound)</source>
        <translation>Keines (kein Ton)</translation>
    </message>
    <message>
        <source>%1
Sound: %2</source>
        <translation>%1
Ton: %2</translation>
    </message>
    <message>
        <source>%1
Sound: no sound</source>
        <translation>%1
Ton: kein Ton</translation>
    </message>
    <message>
        <source>no sound</source>
        <translation>kein Ton</translation>
    </message>
    <message>
        <source>%1
Sound Format: %2</source>
        <translation>%1
Tonformat: %2</translation>
    </message>
    <message>
        <source>%1 Hz, %2 channels</source>
        <translation>%1 Hz, %2 Kanäle</translation>
    </message>
    <message>
        <source>%1 Hz, %2 channel</source>
        <translation>%1 Hz, %2 Kanal</translation>
    </message>
    <message>
        <source>It is not connected.</source>
        <translation>Es ist nicht angeschlossen.</translation>
    </message>
</context>
</TS>
