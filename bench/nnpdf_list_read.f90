! Reads the section of an NNPDF set file (1.x or 2.0) with list-directed
! READ statements, one statement per item as the section is laid out, and
! prints the seconds the section took and a checksum of the last member.
!   nnpdf_list_read FILE XNODES      (XNODES: 60 for NNPDF 1.x, 100 for 2.0)
program nnpdf_list_read
    implicit none
    character(len=4096) :: path, arg
    character(len=256) :: line
    integer :: u, nmem, ndef, nx, nq2, nrep, i, j, m, xplaces
    integer(8) :: c0, c1, rate
    double precision :: discarded
    double precision, allocatable :: x(:), q2(:), grid(:, :, :)

    call get_command_argument(1, path)
    call get_command_argument(2, arg)
    read (arg, *) xplaces
    open (newunit=u, file=trim(path), status='old', action='read')
    do
        read (u, '(A)') line
        if (trim(line) == 'section') exit
    end do

    call system_clock(c0, rate)
    read (u, *) nmem, ndef
    read (u, *) nx
    allocate (x(max(nx, 1)))
    do i = 1, nx
        read (u, *) x(i)
    end do
    read (u, *) nq2
    read (u, *) discarded
    allocate (q2(max(nq2, 1)))
    do j = 1, nq2
        read (u, *) q2(j)
    end do
    read (u, *) nrep
    allocate (grid(13, 50, xplaces))
    grid = 0
    do m = 0, nrep
        do i = 1, xplaces
            do j = 1, 50
                read (u, *) grid(:, j, i)
            end do
        end do
    end do
    call system_clock(c1)
    close (u)
    print '(ES24.16, 1X, ES24.16)', dble(c1 - c0) / dble(rate), sum(grid)
end program nnpdf_list_read
